#pragma once
// An allocator for large buffers of a fixed size that start as zeros,
// made as std::vector<T, ZeroedAllocator<T>>(n): the system hands the
// storage out zeroed (calloc), and the vector's value-initialisation of its
// elements writes nothing more. A fresh block of that size comes as pages
// that count towards the process's memory only once something is written to
// them, where a plain vector's zeroing would write, and so take, every page
// at once.
//
// Only storage that the allocator has just handed out is zero: a vector that
// shrinks and then grows again within its capacity gets its old bytes back
// where a plain vector would zero them. So it is for buffers that keep the
// size they were made with.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace lydrano::hid {

template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivial_v<T>, "the zeroed storage is the value of trivial objects only");
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Value-initialisation (vector(n)): the element is there already, a
    // zero, created by the allocation itself.
    void construct(T*) noexcept {}
    template <class... Args>
    void construct(T* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) = default;
};

} // namespace lydrano::hid
