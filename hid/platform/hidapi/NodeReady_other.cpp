/*
 * Grants every node at once, without looking at its path.
 */
#include "hid/platform/hidapi/NodeReady.h"

namespace hidplatform {

bool deviceNodeReady(const std::string&)
{
    return true;
}

} // namespace hidplatform
