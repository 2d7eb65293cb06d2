#pragma once
// Starting the processes under test on one Qt platform of the guest, and
// telling when a window of theirs is shown:
//   xcb       Xvfb with openbox; shown: the map of a top-level window (the
//             window manager's frame of it), seen by MapWatcher
//   wayland   headless weston; shown: the client's first buffer attached to
//             a surface, in the client's protocol log (WAYLAND_DEBUG=client,
//             on standard error; a few hundred lines up to then, for the
//             floor and the program alike; set for the start-up alone)
//   offscreen no window system; nothing is shown (no start-up figure)

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace lydrano::bench {

enum class Platform { Xcb, Wayland, Offscreen };

const char* platformName(Platform p);     // QT_QPA_PLATFORM's value
const char* platformHeading(Platform p);  // what the table says of it
bool platformUsable(Platform p);          // its display server answers

// The environment of a process on platform p.
QProcessEnvironment platformEnvironment(Platform p);

// A process under test on a platform, ended (terminate, then kill) when the
// object goes.
class Launched {
public:
    explicit Launched(Platform p) : platform_(p) {}
    ~Launched();
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    // Starts exe and, where the platform shows windows, waits until its
    // first window is shown: the milliseconds from the start to then, -1 on
    // failure or timeout. On offscreen: 0 once the process has started.
    double startShown(const QString& exe, const QStringList& args = {});
    void start(const QString& exe, const QStringList& args = {}); // no waiting

    pid_t pid() const { return pid_t(process_.processId()); }
    QProcess& process() { return process_; }

private:
    Platform platform_;
    QProcess process_;
};

// The program with commands on standard input (driven.cpp), on a platform.
class Driven {
public:
    explicit Driven(Platform p) : launched_(p) {}
    // Starts it and waits until its device list holds `listed` instruments.
    bool start(const QString& exe, int listed);
    void send(const QByteArray& command);
    // The next reply line, empty on timeout.
    QByteArray reply(int timeoutMs = 120000);
    QByteArray ask(const QByteArray& command, int timeoutMs = 120000)
    {
        send(command);
        return reply(timeoutMs);
    }
    // The value after key in a reply ("read_ms 12.5 cpu_ms 3.1 ..."), -1 when absent.
    static double value(const QByteArray& reply, const QByteArray& key);
    pid_t pid() const { return launched_.pid(); }

private:
    Launched launched_;
    QByteArray pending_;
};

} // namespace lydrano::bench
