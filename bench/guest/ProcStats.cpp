#include "bench/guest/ProcStats.h"

#include <QDir>
#include <QFile>

namespace ProcStats {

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
    for (const QByteArray& line : status.split('\n'))
        if (line.contains(key))
            total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return total;
}

} // namespace

int64_t cpuNs(pid_t pid)
{
    const QStringList ids = tasks(pid);
    if (ids.isEmpty())
        return -1;
    int64_t total = 0;
    for (const QString& tid : ids)
        total += readAll(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid)).split(' ').first().toLongLong();
    return total;
}

int64_t contextSwitches(pid_t pid)
{
    const QStringList ids = tasks(pid);
    if (ids.isEmpty())
        return -1;
    int64_t total = 0;
    for (const QString& tid : ids)
        total += statusSum(readAll(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid)), "ctxt_switches:");
    return total;
}

int64_t peakRssKb(pid_t pid)
{
    const QByteArray status = readAll(QStringLiteral("/proc/%1/status").arg(pid));
    return status.isEmpty() ? -1 : statusSum(status, "VmHWM:");
}

} // namespace ProcStats
