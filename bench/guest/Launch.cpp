/*
 * Starts child processes on a chosen Qt platform, times how long one takes to show a window, and
 * exchanges text lines with a driven one. The child learns its platform from its environment, so
 * that and the routing of its standard error are set before each start. Driven writes commands to
 * the child's standard input and cuts replies out of its standard output at newlines, keeping the
 * rest in pending_. Waits for output go through QTest::qWaitFor, whose event loop lets QProcess
 * take in the data.
 */
#include "bench/guest/Launch.h"

#include "bench/guest/MapWatcher.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace lydrano::bench {

const char* platformName(Platform p)
{
    switch (p) {
    case Platform::Xcb: return "xcb";
    case Platform::Wayland: return "wayland";
    case Platform::Offscreen: return "offscreen";
    }
    return "";
}

const char* platformHeading(Platform p)
{
    switch (p) {
    case Platform::Xcb: return "xcb: Xvfb with openbox";
    case Platform::Wayland: return "wayland: headless weston";
    case Platform::Offscreen: return "offscreen (context)";
    }
    return "";
}

bool platformUsable(Platform p)
{
    switch (p) {
    // The temporary watcher connects, with its retries, and disconnects again at the end of this
    // statement.
    case Platform::Xcb: return MapWatcher().connected();
    case Platform::Wayland: {
        const QByteArray dir = qgetenv("XDG_RUNTIME_DIR"), socket = qgetenv("WAYLAND_DISPLAY");
        return !dir.isEmpty() && !socket.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(dir + '/' + socket));
    }
    case Platform::Offscreen: return true;
    }
    return false;
}

QProcessEnvironment platformEnvironment(Platform p)
{
    // Everything else is inherited, so the child finds the same display variables that
    // platformUsable looked at.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platformName(p)));
    return env;
}

Launched::~Launched()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // terminate() only asks, so the child has ten seconds to end by itself before kill() forces
    // it. The last wait collects a killed child and returns at once if it has already ended.
    process_.terminate();
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(5000);
}

void Launched::start(const QString& exe, const QStringList& args)
{
    process_.setProcessEnvironment(platformEnvironment(platform_));
    // The protocol log is read only for the start-up; otherwise it goes.
    if (platform_ == Platform::Wayland)
        process_.setStandardErrorFile(QProcess::nullDevice());
    else
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(exe, args);
}

double Launched::startShown(const QString& exe, const QStringList& args)
{
    QElapsedTimer wall;
    std::unique_ptr<MapWatcher> watcher;
    if (platform_ == Platform::Xcb)
        watcher = std::make_unique<MapWatcher>(); // before the client starts
    QProcessEnvironment env = platformEnvironment(platform_);
    if (platform_ == Platform::Wayland)
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client")); // only here: it costs
    else
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setProcessEnvironment(env);
    // Started before the process, so the figure includes creating it.
    wall.start();
    process_.start(exe, args);
    if (!process_.waitForStarted(30000))
        return -1;
    switch (platform_) {
    case Platform::Xcb:
        return watcher->waitForMap(60000) ? double(wall.nsecsElapsed()) / 1e6 : -1;
    case Platform::Wayland: {
        QByteArray log;
        double shownMs = -1;
        (void)QTest::qWaitFor([&] {
            log += process_.readAllStandardError();
            // Output comes in arbitrary pieces, so only whole lines are searched and the
            // unfinished tail stays in log for the next call. With "ab\ncd", nl is 2, start
            // becomes 3, and "cd" remains.
            qsizetype start = 0;
            for (qsizetype nl; (nl = log.indexOf('\n', start)) >= 0; start = nl + 1)
                if (log.mid(start, nl - start).contains(".attach(wl_buffer@")) {
                    shownMs = double(wall.nsecsElapsed()) / 1e6;
                    return true;
                }
            log.remove(0, start);
            // A client that ends early stops the wait too, and shownMs is then still -1.
            return process_.state() == QProcess::NotRunning;
        }, 60000);
        // From here on the log is read and dropped, so the pipe never fills.
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { process_.readAllStandardError(); });
        return shownMs;
    }
    case Platform::Offscreen:
        return 0;
    }
    return -1;
}

bool Driven::start(const QString& exe, int listed)
{
    launched_.start(exe);
    if (!launched_.process().waitForStarted(30000))
        return false;
    // Asks again until the count fits, since devices may be listed one after another. An empty
    // reply gives -1, which matches no count.
    return QTest::qWaitFor([&] { return value(ask("listed", 5000), "listed") == listed; }, 60000);
}

void Driven::send(const QByteArray& command)
{
    launched_.process().write(command + '\n');
}

QByteArray Driven::reply(int timeoutMs)
{
    QProcess& p = launched_.process();
    QByteArray reply;
    (void)QTest::qWaitFor([&] {
        // One read may bring several lines or part of one. With "a\nb\n" this call returns "a" and
        // the next finds "b\n" in pending_.
        pending_ += p.readAllStandardOutput();
        const qsizetype nl = pending_.indexOf('\n');
        if (nl < 0)
            return p.state() == QProcess::NotRunning;
        reply = pending_.left(nl);
        pending_.remove(0, nl + 1);
        return true;
    }, timeoutMs);
    return reply;
}

double Driven::value(const QByteArray& reply, const QByteArray& key)
{
    const QList<QByteArray> words = reply.simplified().split(' ');
    // Stops one short of the end, so a key without a word after it counts as absent. In "read_ms
    // 12.5 cpu_ms 3.1" the key cpu_ms is found at i = 2 and gives 3.1.
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key)
            return words[i + 1].toDouble();
    return -1;
}

} // namespace lydrano::bench
