/*
 * Reads CPU time, context switches and peak memory of running processes from the text files under
 * /proc. CPU time and switches are summed over a process's threads, while the peak comes from its
 * own status file. The counters are running totals, so a rate or a cost is the difference of two
 * readings. A file that cannot be opened reads as empty and adds 0, whereas a process without a
 * task directory gives -1.
 */
#include "bench/guest/ProcStats.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace lydrano::bench::ProcStats {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tasks(pid_t pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Sum over the lines of a status file that contain key ("Key:   123 kB").
int64_t statusSum(const QByteArray& status, const QByteArray& key)
{
    int64_t total = 0;
    // For "VmHWM:   5120 kB" the part after the colon is trimmed to "5120 kB", and its first word
    // is added.
    for (const QByteArray& line : status.split('\n'))
        if (line.contains(key))
            total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return total;
}

// Sum of value(contents of /proc/PID/task/TID/file) over the threads; -1
// when the process has none (gone).
template <class Value>
int64_t sumOverTasks(pid_t pid, const char* file, Value value)
{
    const QStringList ids = tasks(pid);
    if (ids.isEmpty())
        return -1;
    int64_t total = 0;
    for (const QString& tid : ids)
        total += value(readAll(QStringLiteral("/proc/%1/task/%2/%3").arg(pid).arg(tid).arg(QLatin1String(file))));
    return total;
}

} // namespace

int64_t cpuNs(pid_t pid)
{
    // The first field of schedstat is the time on a CPU.
    return sumOverTasks(pid, "schedstat", [](const QByteArray& s) { return s.split(' ').first().toLongLong(); });
}

int64_t contextSwitches(pid_t pid)
{
    // The key is part of both the voluntary and the nonvoluntary line, so 40 and 5 add up to 45.
    return sumOverTasks(pid, "status", [](const QByteArray& s) { return statusSum(s, "ctxt_switches:"); });
}

std::map<pid_t, Thread> threads(pid_t pid)
{
    std::map<pid_t, Thread> out;
    for (const QString& tid : tasks(pid)) {
        const QString dir = QStringLiteral("/proc/%1/task/%2/").arg(pid).arg(tid);
        const QByteArray status = readAll(dir + QLatin1String("status"));
        // The thread ended after it was listed; it is left out.
        if (status.isEmpty())
            continue;
        // The voluntary key is also contained in the nonvoluntary one, so sleeps are found by
        // subtraction: 45 in total less 5 preempted is 40.
        const int64_t preempted = statusSum(status, "nonvoluntary_ctxt_switches:");
        out[pid_t(tid.toInt())] = {QString::fromLocal8Bit(readAll(dir + QLatin1String("comm")).trimmed()),
                                   readAll(dir + QLatin1String("schedstat")).split(' ').first().toLongLong(),
                                   statusSum(status, "ctxt_switches:") - preempted, preempted};
    }
    return out;
}

int64_t cpuNsNamed(const QString& comm, const QByteArray& argument)
{
    int64_t total = 0;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        bool number = false;
        const pid_t pid = pid_t(id.toInt(&number));
        if (!number || readAll(QStringLiteral("/proc/%1/comm").arg(id)).trimmed() != comm.toLocal8Bit())
            continue;
        // The arguments in cmdline are separated by zero bytes, and one must match as a whole. A
        // process that ends meanwhile gives -1, which max keeps out of the total.
        if (argument.isEmpty() || readAll(QStringLiteral("/proc/%1/cmdline").arg(id)).split('\0').contains(argument))
            total += std::max<int64_t>(0, cpuNs(pid));
    }
    return total;
}

int64_t peakRssKb(pid_t pid)
{
    const QByteArray status = readAll(QStringLiteral("/proc/%1/status").arg(pid));
    return status.isEmpty() ? -1 : statusSum(status, "VmHWM:");
}

} // namespace lydrano::bench::ProcStats
