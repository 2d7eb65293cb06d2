#pragma once
// How this process asks the system for memory: set once, first thing in
// main, before any thread starts.
//
// Where the kernel backs memory with transparent huge pages on its own
// (Linux with huge pages "always", Debian's default), the first touch of a
// thread's stack or of a growing heap can take a whole 2 MiB page for a few
// kilobytes in use. A window program that waits for its user gains nothing
// from huge pages and pays for them in resident memory, so it declines them:
// that saves about 1.8 MiB of the program's peak RSS after start (34.2 MiB
// without, in the guest benchmark on xcb).
//
// One implementation per platform, chosen by CMake:
//   ProcessMemory_linux.cpp  prctl(PR_SET_THP_DISABLE), inherited by threads
//                            and by child processes
//   ProcessMemory_other.cpp  nothing to decline

namespace lydrano::windows::ProcessMemory {

// Returns whether the process now declines huge pages (false where the
// platform has none to decline, or the kernel refused).
bool declineHugePages();

} // namespace lydrano::windows::ProcessMemory
