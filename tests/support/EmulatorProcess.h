#pragma once
// One uhid-instrument process, started and stopped by a test: a virtual
// instrument behind a real kernel HID device. Start it, and the kernel has a
// new hidraw node (udev sees "add"); stop it, and the node goes (an unplug).
//
//   EmulatorProcess tormel({"--product", "Tormel7", "--serial", "0042"});
//   QVERIFY2(tormel.start(), tormel.errorText());
//   ...
//   QCOMPARE(tormel.outputReports().first(), expectedReport);
//   tormel.stop();
//
// Waits pump the event loop (QTest::qWaitFor), so the program under test
// keeps running while a test waits on the emulator.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace lydrano::testing {

class EmulatorProcess {
public:
    // args: uhid-instrument options (see its --help); the log, the control
    // commands and --exit-with-parent are added here.
    explicit EmulatorProcess(QStringList args = {});
    ~EmulatorProcess(); // stops the emulator (clean unplug) if it still runs

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts the process and waits until its hidraw node exists.
    bool start(int timeoutMs = 30000);
    // Starts the process without waiting; ready() tells when the node exists.
    void startDetached();
    bool ready();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    QString node() const { return node_; }            // "/dev/hidrawN"
    QString errorText() const { return error_; }

    // Sends a control command and waits until the emulator has carried it out.
    bool command(const QString& line, int timeoutMs = 30000);

    void stop(); // SIGTERM: UHID_DESTROY, then the process ends
    void kill(); // SIGKILL: the kernel destroys the device when the process dies

    // The emulator's log, one entry per line ("out 0001...", "get input 0 ...").
    QStringList log() const;
    // The output reports the instrument received (UHID_OUTPUT and output SET_REPORT), in order.
    QList<QByteArray> outputReports() const;
    // Get-input-report fetches answered so far.
    int fetchCount() const;
    // The unsolicited input reports sent so far (without report ID, as sent).
    QList<QByteArray> inputReportsSent() const;

private:
    void readOutput();

    QStringList args_;
    QProcess process_;
    QTemporaryDir dir_;
    QString logPath_;
    QString node_;
    QString error_;
    QByteArray pending_;
    QStringList done_; // acknowledged commands
};

// Path of the uhid-instrument executable of this build.
QString emulatorPath();

// What the guest lacks for these tests (/dev/uhid for this user, a user
// without root rights, the emulator); empty when nothing.
QString guestMissing();

// Waits until udev has given the node to this user (the guest's access rule).
[[nodiscard]] bool ownedByMe(const QString& node, int timeoutMs = 30000);

// Starts each emulator and waits until its node is this user's. Empty on
// success, else what went wrong.
QString startUsable(std::initializer_list<EmulatorProcess*> emulators);

#define START_EMULATOR(e) QVERIFY2((e).start(), qPrintable((e).errorText()))
#define START_EMULATORS(...) \
    do { \
        const QString why_ = startUsable({__VA_ARGS__}); \
        QVERIFY2(why_.isEmpty(), qPrintable(why_)); \
    } while (false)

} // namespace lydrano::testing
