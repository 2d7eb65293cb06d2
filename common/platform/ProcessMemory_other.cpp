/*
 * Changes nothing and returns false, whatever the state of the process.
 */
#include "common/platform/ProcessMemory.h"

namespace ProcessMemory {

bool declineHugePages()
{
    return false;
}

} // namespace ProcessMemory
