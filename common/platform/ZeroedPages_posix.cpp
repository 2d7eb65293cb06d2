#include "common/platform/ZeroedPages.h"

#include <sys/mman.h>

#include <new>

namespace lydrano {
namespace {

// A mapping of no bytes is refused; an empty block maps one.
std::size_t mappedLength(std::size_t size) { return size == 0 ? 1 : size; }

} // namespace

// An anonymous private mapping is zero-filled by the kernel page by page at
// first touch; reading an untouched page maps the shared zero page.
ZeroedPages::ZeroedPages(std::size_t size) : bytes_(nullptr), size_(size)
{
    void* p = mmap(nullptr, mappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(p);
}

ZeroedPages::~ZeroedPages()
{
    munmap(bytes_, mappedLength(size_));
}

} // namespace lydrano
