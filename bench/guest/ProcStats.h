#pragma once
// What the kernel counts for a running process, summed over its threads
// (/proc/PID/task/*): time on a CPU (schedstat, nanoseconds, so short busy
// waits can be told apart), context switches (every wake-up of a thread that
// slept, and every preemption) and the peak resident set (VmHWM).

#include <sys/types.h>

#include <QString>

#include <cstdint>
#include <map>

namespace lydrano::bench::ProcStats {

int64_t cpuNs(pid_t pid);          // -1 when it cannot be read
int64_t contextSwitches(pid_t pid); // voluntary + involuntary; -1 when it cannot be read
int64_t peakRssKb(pid_t pid);       // -1 when it cannot be read

// One thread of a process: its name (comm), time on a CPU in nanoseconds,
// and the times it gave up the CPU: by sleeping (each is a later wake-up)
// and by being preempted.
struct Thread {
    QString name;
    int64_t cpuNs = 0;
    int64_t sleeps = 0;
    int64_t preempted = 0;
};
std::map<pid_t, Thread> threads(pid_t pid); // by thread id; empty when gone

// CPU nanoseconds of every process named comm, summed (0 when none); with
// an argument given, only of those that have it among their arguments.
int64_t cpuNsNamed(const QString& comm, const QByteArray& argument = {});

} // namespace lydrano::bench::ProcStats
