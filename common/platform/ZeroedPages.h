#pragma once
// A fixed block of bytes that reads as zero from the start and takes physical
// memory only for the pages that are written.
//
// For large buffers of which little is ever written (the HID window's frame:
// 200001 bytes for answers of a few hundred). A zeroed array clears every
// byte, and so makes every page resident; calloc does the same whenever the
// allocator hands out memory it has used before, which glibc does for blocks
// of this size once its mmap threshold has risen. Fresh pages from the system
// are zero without being touched.
//
// One implementation per platform, chosen by CMake:
//   ZeroedPages_posix.cpp  an anonymous private mapping (mmap)
//   ZeroedPages_other.cpp  calloc (zero, but cleared by hand where reused)

#include <cstddef>
#include <cstdint>

namespace lydrano {

class ZeroedPages {
public:
    // size bytes, all zero; throws std::bad_alloc when the system refuses.
    explicit ZeroedPages(std::size_t size);
    ~ZeroedPages();
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    uint8_t* data() noexcept { return bytes_; }
    const uint8_t* data() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return size_; }
    uint8_t* begin() noexcept { return bytes_; }
    uint8_t* end() noexcept { return bytes_ + size_; }
    const uint8_t* begin() const noexcept { return bytes_; }
    const uint8_t* end() const noexcept { return bytes_ + size_; }
    uint8_t& operator[](std::size_t i) noexcept { return bytes_[i]; }
    const uint8_t& operator[](std::size_t i) const noexcept { return bytes_[i]; }

private:
    uint8_t* bytes_;
    std::size_t size_;
};

} // namespace lydrano
