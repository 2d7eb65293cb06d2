#pragma once
// What the kernel counts for a running process, summed over its threads
// (/proc/PID/task/*): time on a CPU (schedstat, nanoseconds, so short busy
// waits can be told apart), context switches (every wake-up of a thread that
// slept, and every preemption) and the peak resident set (VmHWM).

#include <sys/types.h>

#include <cstdint>

namespace lydrano::bench::ProcStats {

int64_t cpuNs(pid_t pid);          // -1 when it cannot be read
int64_t contextSwitches(pid_t pid); // voluntary + involuntary; -1 when it cannot be read
int64_t peakRssKb(pid_t pid);       // -1 when it cannot be read

} // namespace lydrano::bench::ProcStats
