#include "app/startup/ProcessMemory.h"

namespace ProcessMemory {

bool declineHugePages()
{
    return false;
}

} // namespace ProcessMemory
