/*
 * Runs the emulator as a child process and follows it over two channels. Its standard output
 * carries "ready" and "done" lines, which readOutput turns into the node and the list of
 * acknowledgements; its log file holds the reports, which the query methods read afresh on each
 * call. A command needs a started process, and waits for readiness or an acknowledgement also end
 * when the process does. The free functions check the guest and the node's owner before a test
 * relies on an emulator.
 */
#include "tests/support/EmulatorProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

#ifndef UHID_INSTRUMENT
#error "UHID_INSTRUMENT (path of uhid-instrument) must be defined by the build"
#endif

namespace lydrano::testing {

QString emulatorPath()
{
    return QStringLiteral(UHID_INSTRUMENT);
}

EmulatorProcess::EmulatorProcess(QStringList args) : args_(std::move(args))
{
    logPath_ = dir_.filePath(QStringLiteral("emulator.log"));
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    // Keeps error output out of the lines readOutput parses and leaves it for the message in
    // start().
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

void EmulatorProcess::startDetached()
{
    QStringList args = args_;
    args << QStringLiteral("--log") << logPath_ << QStringLiteral("--commands")
         << QStringLiteral("--exit-with-parent");
    process_.start(emulatorPath(), args);
}

bool EmulatorProcess::ready()
{
    readOutput();
    return !node_.isEmpty();
}

bool EmulatorProcess::start(int timeoutMs)
{
    startDetached();
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(emulatorPath(), process_.errorString());
        return false;
    }
    // A true result may also mean that the process ended, so ready() is asked again below; ok only
    // tells an early end from a timeout.
    const bool ok = QTest::qWaitFor([this] { return ready() || !running(); }, timeoutMs);
    if (!ready()) {
        error_ = QStringLiteral("emulator %1 not ready (%2): %3")
                     .arg(args_.join(u' '), ok ? QStringLiteral("it ended") : QStringLiteral("timeout"),
                          QString::fromLocal8Bit(process_.readAllStandardError()));
        return false;
    }
    return true;
}

void EmulatorProcess::readOutput()
{
    // Output arrives in arbitrary pieces, so an unfinished line stays in pending_: "ready
    // /dev/hid" waits until "raw3" and a newline follow, and only then does node_ become
    // "/dev/hidraw3".
    pending_ += process_.readAllStandardOutput();
    qsizetype newline;
    while ((newline = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(pending_.left(newline));
        pending_.remove(0, newline + 1);
        if (line.startsWith(QLatin1String("ready ")))
            node_ = line.mid(6);
        else if (line.startsWith(QLatin1String("done ")))
            done_ << line.mid(5);
    }
}

bool EmulatorProcess::command(const QString& line, int timeoutMs)
{
    // Counted before the write, so a quick acknowledgement is not missed. Any new "done" line
    // counts, whatever its text, so commands must be sent one at a time.
    const qsizetype before = done_.size();
    process_.write(line.toLocal8Bit() + '\n');
    return QTest::qWaitFor([&] {
        readOutput();
        return done_.size() > before || !running();
    }, timeoutMs) && done_.size() > before;
}

void EmulatorProcess::stop()
{
    if (!running())
        return;
    process_.terminate();
    if (!process_.waitForFinished(30000))
        kill();
}

void EmulatorProcess::kill()
{
    if (!running())
        return;
    process_.kill();
    process_.waitForFinished(30000);
}

QStringList EmulatorProcess::log() const
{
    QFile file(logPath_);
    // Without a log file yet, every query built on this gives an empty list or 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<QByteArray> EmulatorProcess::outputReports() const
{
    QList<QByteArray> reports;
    for (const QString& line : log()) {
        if (line.startsWith(QLatin1String("out ")))
            reports << QByteArray::fromHex(line.mid(4).toLatin1());
        else if (line.startsWith(QLatin1String("set output ")))
            reports << QByteArray::fromHex(line.section(u' ', 3).toLatin1());
    }
    return reports;
}

int EmulatorProcess::fetchCount() const
{
    int n = 0;
    for (const QString& line : log())
        n += line.startsWith(QLatin1String("get input ")) ? 1 : 0;
    return n;
}

QList<QByteArray> EmulatorProcess::inputReportsSent() const
{
    QList<QByteArray> reports;
    for (const QString& line : log()) {
        if (line.startsWith(QLatin1String("in ")))
            reports << QByteArray::fromHex(line.mid(3).toLatin1());
    }
    return reports;
}

bool ownedByMe(const QString& node, int timeoutMs)
{
    return QTest::qWaitFor([&] { return QFileInfo(node).ownerId() == ::getuid(); }, timeoutMs);
}

QString startUsable(std::initializer_list<EmulatorProcess*> emulators)
{
    // Stops at the first failure; emulators already started keep running until their owner stops
    // or destroys them.
    for (EmulatorProcess* e : emulators) {
        if (!e->start())
            return e->errorText();
        if (!ownedByMe(e->node()))
            return QStringLiteral("udev did not hand %1 to this user").arg(e->node());
    }
    return {};
}

QString guestMissing()
{
    if (::access("/dev/uhid", R_OK | W_OK) != 0)
        return QStringLiteral("/dev/uhid is not usable: run this test through tests/vm/run-in-guest (ctest -L vm)");
    if (::geteuid() == 0)
        return QStringLiteral("run as a user without root rights (run-in-guest --user), or file modes do not count");
    if (!QFileInfo(emulatorPath()).isExecutable())
        return QStringLiteral("no emulator at ") + emulatorPath();
    return {};
}

} // namespace lydrano::testing
