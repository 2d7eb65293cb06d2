#include "app/startup/ProcessMemory.h"

#include <sys/prctl.h>

namespace lydrano::windows::ProcessMemory {

bool declineHugePages()
{
    // Holds for every later page fault of the process, also in memory mapped
    // before; a huge page already taken stays.
    return prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) == 0;
}

} // namespace lydrano::windows::ProcessMemory
