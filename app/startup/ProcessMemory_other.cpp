/*
 * Makes no system call; false here does not mean a refusal.
 */
#include "app/startup/ProcessMemory.h"

namespace lydrano::windows::ProcessMemory {

bool declineHugePages()
{
    return false;
}

} // namespace lydrano::windows::ProcessMemory
