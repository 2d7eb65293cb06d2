/*
 * Holds one calloc block from construction to destruction.
 */
#include "common/platform/ZeroedPages.h"

#include <cstdlib>
#include <new>

namespace lydrano {

// calloc may return null for 0 bytes, which would throw below, so 1 is requested.
ZeroedPages::ZeroedPages(std::size_t size) : bytes_(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size)
{
    if (!bytes_)
        throw std::bad_alloc();
}

ZeroedPages::~ZeroedPages()
{
    std::free(bytes_);
}

} // namespace lydrano
