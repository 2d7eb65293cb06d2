// The program on real kernel HID devices: its two windows, created as the
// program creates them, on the system backend (hidapi on hidraw, udev
// notification, reader threads), with uhid-instrument processes as the
// instruments. Runs inside the QEMU guest (run-in-guest) as a user without
// root rights, on the offscreen platform.
//  * the display names in both lists, from what the kernel reports
//  * hotplug: the lists follow emulators started and stopped while the
//    program runs, over 50 plug/unplug cycles
//  * read and write through the main window, checked against the bytes the
//    instrument received; busy answers, follow-ups, FF FF and wrong echoes
//  * the instrument gone during a busy wait; a node the user may not open,
//    marked in the tester and named in the main window's box
//  * unsolicited reports through the reader threads to ShowRead; the program
//    ending while they stream; a report of another device in the middle of a
//    read
//  * the main window reading back what lydrano-address wrote

#include "tests/support/BoxAnswerer.h"
#include "tests/support/WindowFixture.h" // whenever()
#include "tests/support/EmulatorProcess.h"

#include "app/Application.h"
#include "app/FormLydranoAdresse.h"
#include "hid/HIDReader.h"
#include "app/UnopenedText.h"
#include "ui_FormLydranoAdresse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace lydrano::testing;

using FormLydranoAdresse::Lydrano;
using HIDReader::HID_Unit;

namespace {

const QString NoDevice = QStringLiteral("No connected device found!");
const QString UsbError = QStringLiteral("USB Error");

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The windows as the program creates them (lydrano::windows::Application::createWindows), on
// the system backend; the boxes they show are answered with OK throughout.
class ProgramWindows {
public:
    ~ProgramWindows()
    {
        lydrano::windows::Application::destroyWindows();
        FormLydranoAdresse::resetUnitState();
    }

    // Creates the windows and waits until the main window is shown, has had
    // its first activation and lists `listed` instruments.
    bool start(int listed)
    {
        lydrano::windows::Application::createWindows([] { return lydrano::platform::createSystemBackend(); });
        return QTest::qWaitFor([&] {
            return Lydrano->isVisible() && !FormLydranoAdresse::FirstActivation && mainList().size() == listed;
        }, 30000);
    }

    Ui::TLydrano& ui() { return *Lydrano->controls(); }
    HIDReader::THID_Unit& hid() { return *HID_Unit; }
    QStringList mainList() { return texts(ui().ListBox1); }        // top to bottom
    QStringList testerList() { return texts(hid().DevListBox); }
    QString status() { return ui().Status->text(); }
    BoxAnswerer& boxes() { return boxes_; }

    // Clicks the main window's list entry `name`, as the user chooses an instrument.
    bool choose(const QString& name)
    {
        QListWidget* list = ui().ListBox1;
        const auto found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        return FormLydranoAdresse::SelectedDevice == name;
    }

    QStringList edits()
    {
        return {ui().Adresse1->text(), ui().Adresse2->text(), ui().Adresse3->text(), ui().Adresse4->text(),
                ui().Adresse5->text()};
    }
    void setEdits(const QStringList& lines)
    {
        QLineEdit* e[] = {ui().Adresse1, ui().Adresse2, ui().Adresse3, ui().Adresse4, ui().Adresse5};
        for (int i = 0; i < 5; ++i)
            e[i]->setText(lines.value(i));
    }

private:
    BoxAnswerer boxes_;
};

// An address block as the instrument keeps it: five 25-byte slots, each the
// line's bytes and zeros after them.
QByteArray blockOf(const QStringList& lines)
{
    QByteArray block(125, '\0');
    for (int n = 0; n < 5; ++n) {
        const QByteArray line = lines.value(n).toLatin1().left(24);
        block.replace(25 * n, line.size(), line);
    }
    return block;
}

// Output report, 65 bytes: 00 <cmd hi> <cmd lo> <b3> <b4> <b5> <b6> <payload...>
QByteArray outputReport(uint16_t command, int b3, int b4, int b5, int b6, const QByteArray& payload = {})
{
    QByteArray r(65, '\0');
    r[1] = char(command >> 8);
    r[2] = char(command & 0xFF);
    r[3] = char(b3);
    r[4] = char(b4);
    r[5] = char(b5);
    r[6] = char(b6);
    r.replace(7, payload.size(), payload);
    return r;
}

QStringList hex(const QList<QByteArray>& reports)
{
    QStringList out;
    for (const QByteArray& r : reports)
        out << QString::fromLatin1(r.toHex(' '));
    return out;
}

const QStringList SampleLines = {"Lydrano Messtechnik", "Hauptstrasse 12", "12345 Musterstadt",
                                 "Tel. 0123 456789", "www.example.de"};

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

class TestRealHid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void displayNames();
    void listsFollowFiftyPlugCycles();
    void readThroughMainWindow_data();
    void readThroughMainWindow();
    void writeThroughMainWindow_data();
    void writeThroughMainWindow();
    void instrumentGoneDuringBusyWait();
    void instrumentKilledAtAnyMoment();
    void deviceTheUserMayNotOpenIsMarked();
    void instrumentTheUserMayNotOpenIsNamed();
    void readerReportsReachShowRead();
    void reportOfAnotherDeviceDuringRead();
    void programEndsWhileReportsStream();
    void windowReadsWhatTheToolWrote_data();
    void windowReadsWhatTheToolWrote();
    void windowAndToolTakeTurns();
};

void TestRealHid::initTestCase()
{
    const QString missing = guestMissing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestRealHid::displayNames()
{
    EmulatorProcess named({"--product", "Tormel7", "--serial", "0042"});
    EmulatorProcess bare; // 152a:83f0, neither product nor serial
    EmulatorProcess serialOnly({"--pid", "83f3", "--serial", "S1"});
    EmulatorProcess other({"--pid", "83f4", "--product", "Vendor Gadget"});
    EmulatorProcess firstRow({"--vid", "045b", "--pid", "2000", "--product", "ZENOlite K41"});
    START_EMULATORS(&named, &bare, &serialOnly, &other, &firstRow);

    ProgramWindows w;
    QVERIFY(w.start(4));
    const QStringList instruments = {"Tormel7 (Serial=0042)", "Device VID=152A PID=83F0",
                                     "Device VID=152A PID=83F3 (Serial=S1)", "ZENOlite K41"};
    QCOMPARE(sorted(w.hid().MatchingDevices), sorted(instruments));
    QCOMPARE(sorted(w.testerList()), sorted(instruments + QStringList{"Vendor Gadget"}));
    // The main window shows MatchingDevices reversed, the top entry chosen.
    QStringList reversed = w.hid().MatchingDevices;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(w.mainList(), reversed);
    QCOMPARE(FormLydranoAdresse::SelectedDevice, reversed.first());
    QVERIFY(w.boxes().boxes().isEmpty());
}

void TestRealHid::listsFollowFiftyPlugCycles()
{
    ProgramWindows w;
    QVERIFY(w.start(0));
    QCOMPARE(w.boxes().texts(), QStringList{NoDevice});
    w.boxes().clear();

    QList<qint64> latencies;
    // Waits until both lists show exactly `expected`, and notes how long that took.
    const auto listsShow = [&](const QStringList& expected) {
        QElapsedTimer t;
        t.start();
        const bool ok = QTest::qWaitFor([&] {
            return sorted(w.mainList()) == sorted(expected) && sorted(w.testerList()) == sorted(expected);
        }, 30000);
        latencies << t.elapsed();
        if (!ok)
            qWarning("lists show main %s, tester %s; expected %s", qPrintable(w.mainList().join(u'|')),
                     qPrintable(w.testerList().join(u'|')), qPrintable(expected.join(u'|')));
        return ok;
    };

    const int cycles = 50;
    int plugged = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const QString x = QStringLiteral("C%1").arg(cycle);
        const QString nameX = QStringLiteral("Tormel7 (Serial=%1)").arg(x);
        EmulatorProcess a({"--product", "Tormel7", "--serial", x});
        if (cycle % 2 == 0) {
            // One instrument in, then out.
            START_EMULATOR(a);
            ++plugged;
            QVERIFY2(listsShow({nameX}), qPrintable(QStringLiteral("cycle %1 plug").arg(cycle)));
            a.stop();
        } else {
            // Two at once, then one killed and one stopped right after each
            // other: changes that come while a rebuild runs must not be lost.
            EmulatorProcess b({"--pid", "83f1", "--serial", x});
            a.startDetached();
            b.startDetached();
            QVERIFY(QTest::qWaitFor([&] { return a.ready() && b.ready(); }, 30000));
            plugged += 2;
            const QString nameY = QStringLiteral("Device VID=152A PID=83F1 (Serial=%1)").arg(x);
            QVERIFY2(listsShow({nameX, nameY}), qPrintable(QStringLiteral("cycle %1 plug").arg(cycle)));
            a.kill();
            b.stop();
        }
        QVERIFY2(listsShow({}), qPrintable(QStringLiteral("cycle %1 unplug").arg(cycle)));
    }
    // One "No connected device found!" per emptied list, no "USB Error" (no
    // transfer ran), nothing left in either list or in the kernel.
    QCOMPARE(w.boxes().texts(), QStringList(cycles, NoDevice));
    QVERIFY(w.hid().MatchingDevices.isEmpty());
    QCOMPARE(QDir(QStringLiteral("/sys/class/hidraw")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    qInfo("%d plug/unplug cycles, %d devices; lists followed %lld changes: median %lld ms, max %lld ms", cycles,
          plugged, qint64(latencies.size()), median(latencies),
          *std::max_element(latencies.begin(), latencies.end()));
}

void TestRealHid::readThroughMainWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("fetchesPerReport");
    QTest::addColumn<int>("reports"); // output reports sent

    QTest::newRow("answer at once") << QStringList{} << " OK " << true << 1 << 3;
    QTest::newRow("busy 5 polls per report") << QStringList{"--busy-polls", "5"} << " OK " << true << 6 << 3;
    QTest::newRow("FF FF answer") << QStringList{"--echo", "ffff"} << " Error !" << false << 1 << 3;
    QTest::newRow("answer to another command") << QStringList{"--echo", "0121"} << " Error !" << false << 1 << 3;
    // The first part declares 29 words that 10 bytes cannot hold: no answer.
    QTest::newRow("input reports of 10 bytes") << QStringList{"--input-bytes", "10"} << " Error !" << false << 1 << 1;
}

void TestRealHid::readThroughMainWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, status);
    QFETCH(bool, decoded);
    QFETCH(int, fetchesPerReport);
    QFETCH(int, reports);

    const QByteArray block = blockOf(SampleLines);
    EmulatorProcess tormel(args + QStringList{"--product", "Tormel7", "--block", QString::fromLatin1(block.toHex())});
    START_EMULATORS(&tormel);
    ProgramWindows w;
    QVERIFY(w.start(1));
    const QStringList before = w.edits();

    w.ui().Adresse_lesen->click(); // returns when the read is over
    QCOMPARE(w.status(), status);
    QCOMPARE(w.edits(), decoded ? SampleLines : before);
    QVERIFY(w.ui().Adresse_lesen->isEnabled() && !w.ui().ButtonAbbruch->isEnabled());
    QVERIFY(!w.hid().CurrentDevice);

    // The read's data report; an answer of 63 words (T = 63) in parts of 29,
    // 29 and 5 then takes follow-up requests 1 and 2. A refused answer ends
    // with the first report all the same (it announces T = 63 too).
    QList<QByteArray> expected = {outputReport(0x0120, 0, 0, 0, 0)};
    expected << outputReport(0x0120, 0, 1, 0, 0) << outputReport(0x0120, 0, 2, 0, 0);
    QCOMPARE(hex(tormel.outputReports()), hex(expected.mid(0, reports)));
    QCOMPARE(tormel.fetchCount(), reports * fetchesPerReport);
}

void TestRealHid::writeThroughMainWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("status");

    QTest::newRow("answer at once") << QStringList{} << " OK ";
    QTest::newRow("busy 3 polls per report") << QStringList{"--busy-polls", "3"} << " OK ";
    QTest::newRow("FF FF answer") << QStringList{"--echo", "ffff"} << " Fehler !";
}

void TestRealHid::writeThroughMainWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, status);

    EmulatorProcess tormel(args + QStringList{"--product", "Tormel7"});
    START_EMULATORS(&tormel);
    ProgramWindows w;
    QVERIFY(w.start(1));
    w.setEdits(SampleLines);

    w.ui().Adresse_schreiben->click();
    QCOMPARE(w.status(), status);

    // 63 words (the block and one 0 byte) in three data reports of 29, 29
    // and 5 words, R = 63 in each; the instrument stored the block.
    const QByteArray payload = blockOf(SampleLines) + QByteArray(1, '\0');
    const QList<QByteArray> expected = {outputReport(0x0121, 0, 0, 63, 29, payload.mid(0, 58)),
                                        outputReport(0x0121, 1, 0, 63, 29, payload.mid(58, 58)),
                                        outputReport(0x0121, 2, 0, 63, 5, payload.mid(116, 10))};
    QCOMPARE(hex(tormel.outputReports()), hex(expected));
    QVERIFY(tormel.log().contains(QStringLiteral("block ") + QString::fromLatin1(blockOf(SampleLines).toHex())));

    if (status == " OK ") {
        // Read back into empty fields.
        w.setEdits({});
        w.ui().Adresse_lesen->click();
        QCOMPARE(w.status(), QStringLiteral(" OK "));
        QCOMPARE(w.edits(), SampleLines);
    }
}

void TestRealHid::instrumentGoneDuringBusyWait()
{
    // The instrument stays busy; it is killed during the exchange's busy
    // wait, and the program takes in the removal within that wait.
    EmulatorProcess busy({"--product", "Tormel7", "--busy-polls", "1000000"});
    EmulatorProcess stays({"--product", "ZENOlite"});
    START_EMULATORS(&busy, &stays);
    ProgramWindows w;
    QVERIFY(w.start(2));
    QVERIFY(w.choose("Tormel7"));

    bool removalTakenInDuringWait = false;
    whenever([&] { return busy.fetchCount() >= 3; }, [&] {
        busy.kill(); // the kernel destroys the device with the process
        // Runs inside a 20 ms pause of the exchange: handle events (udev's
        // "remove", the rebuild, its "USB Error" box) until the HID window
        // has let go of the device, as when the pause lasts long enough.
        removalTakenInDuringWait = QTest::qWaitFor([&] { return !w.hid().CurrentDevice; }, 30000);
    });
    w.ui().Adresse_lesen->click();

    QVERIFY(removalTakenInDuringWait);
    QCOMPARE(w.boxes().texts(), QStringList{UsbError});
    QCOMPARE(w.status(), QStringLiteral(" Error !"));
    QCOMPARE(w.hid().FrameLength, 6);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(w.hid().Frame.data()), 4).toHex(' '), QByteArray("ff ff 00 00"));
    QCOMPARE(w.mainList(), QStringList{"ZENOlite"});
    QCOMPARE(w.testerList(), QStringList{"ZENOlite"});
}

void TestRealHid::instrumentKilledAtAnyMoment()
{
    // The same without stretching the wait: the kernel fails the next fetch
    // at once, while udev's notification comes when it comes. Whichever comes
    // first, the read fails, the program stays usable and the list ends up
    // without the instrument.
    EmulatorProcess stays({"--product", "ZENOlite"});
    START_EMULATORS(&stays);
    ProgramWindows w;
    QVERIFY(w.start(1));

    const int rounds = 10;
    int inWait = 0, fetchFirstThenError = 0, fetchFirstSilent = 0;
    for (int round = 0; round < rounds; ++round) {
        EmulatorProcess busy({"--product", "Tormel7", "--busy-polls", "1000000"});
        START_EMULATOR(busy);
        QTRY_COMPARE_WITH_TIMEOUT(w.mainList().size(), 2, 30000);
        QVERIFY(w.choose("Tormel7"));
        w.boxes().clear();
        whenever([&] { return busy.fetchCount() >= 2 + round; }, [&] { busy.kill(); });
        w.ui().Adresse_lesen->click();

        QCOMPARE(w.status(), QStringLiteral(" Error !"));
        QTRY_COMPARE_WITH_TIMEOUT(w.mainList(), QStringList{"ZENOlite"}, 30000);
        QVERIFY(!w.hid().CurrentDevice);
        const QByteArray head = QByteArray(reinterpret_cast<const char*>(w.hid().Frame.data()), 6).toHex(' ');
        QCOMPARE(w.hid().FrameLength, 6);
        const bool usbError = w.boxes().texts() == QStringList{UsbError};
        QVERIFY2(usbError || w.boxes().texts().isEmpty(), qPrintable(w.boxes().texts().join(u'|')));
        if (head.startsWith("ff ff 00 00")) {
            // The removal was taken in during a pause: "USB Error", error frame.
            QVERIFY(usbError);
            ++inWait;
        } else {
            // The fetch failed first: the zeroed buffer ends the exchange as
            // a data frame of command 0, which the read refuses. "USB Error"
            // only when the removal came in the read's last message pass,
            // before it released the instrument.
            QCOMPARE(head, QByteArray("00 00 00 00 00 00"));
            ++(usbError ? fetchFirstThenError : fetchFirstSilent);
        }
    }
    qInfo("instrument killed during a busy wait %d times: removal taken in during the wait %d times; "
          "failed fetch first %d times (%d of them with \"USB Error\" at the read's end)",
          rounds, inWait, fetchFirstThenError + fetchFirstSilent, fetchFirstThenError);
}

// The guest's udev leaves every 152a:83f2 node to root, mode 0600 (see
// CMakeLists.txt), as a desktop without the program's rule does: the
// instrument is there, this user may not open it.
void TestRealHid::deviceTheUserMayNotOpenIsMarked()
{
    EmulatorProcess locked({"--product", "Locked", "--pid", "83f2"});
    EmulatorProcess open({"--product", "Open"});
    QVERIFY2(locked.start(), qPrintable(locked.errorText()));
    START_EMULATORS(&open);
    QCOMPARE(QFileInfo(locked.node()).ownerId(), 0u);
    QVERIFY(::access(qPrintable(locked.node()), R_OK | W_OK) != 0);

    ProgramWindows w;
    QVERIFY(w.start(1));
    QCOMPARE(w.mainList(), QStringList{"Open"});
    QTRY_COMPARE_WITH_TIMEOUT(sorted(w.testerList()),
                              (QStringList{"Locked [cannot open: permission denied]", "Open"}), 30000);
    QVERIFY(w.boxes().boxes().isEmpty());
}

// With no instrument it may open, the main window names the one it may not
// open and the fix, where it would say "No connected device found!".
void TestRealHid::instrumentTheUserMayNotOpenIsNamed()
{
    EmulatorProcess locked({"--product", "Locked", "--pid", "83f2"});
    QVERIFY2(locked.start(), qPrintable(locked.errorText()));

    ProgramWindows w;
    QVERIFY(w.start(0));
    QTRY_VERIFY_WITH_TIMEOUT(!w.boxes().boxes().isEmpty(), 30000);
    const BoxAnswerer::Box box = w.boxes().boxes().first();
    QCOMPARE(box.caption, QStringLiteral("Fehler"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, "Locked is connected, but this user may not open it.\n\n" + lydrano::link::accessFixText());
    QVERIFY(box.text.contains("sudo udevadm control --reload-rules && sudo udevadm trigger"));
    QCOMPARE(w.testerList(), QStringList{"Locked [cannot open: permission denied]"});
}

void TestRealHid::readerReportsReachShowRead()
{
    EmulatorProcess a({"--product", "A"});
    EmulatorProcess b({"--product", "B"});
    START_EMULATORS(&a, &b);
    ProgramWindows w;
    QVERIFY(w.start(2));
    HIDReader::THID_Unit& hid = w.hid();

    // Counter k as the instrument sent it: 00 00 02 02 k(32 bits). ShowRead
    // takes Data byte 3 (2 words) and appends the 4 counter bytes.
    const auto appended = [&](int from, int count) {
        return QByteArray(reinterpret_cast<const char*>(HIDReader::RxBuffer.data()) + from, 4 * count);
    };
    const auto counters = [](int first, int count) {
        QByteArray out;
        for (int k = first; k < first + count; ++k)
            out += QByteArray::fromHex(QByteArray::number(k, 16).rightJustified(8, '0'));
        return out;
    };

    // Every handed-out device delivers from the start.
    const int start = hid.RxPos;
    QVERIFY(a.command("push 40"));
    QTRY_COMPARE_WITH_TIMEOUT(hid.RxPos, start + 160, 30000);
    QCOMPARE(appended(start, 40).toHex(' '), counters(0, 40).toHex(' '));

    // A selected, then B: A's reader stops, B goes on delivering.
    QVERIFY(hid.SelectDevice("A"));
    QVERIFY(hid.SelectDevice("B"));
    const int next = hid.RxPos;
    QVERIFY(a.command("push 5"));
    QVERIFY(b.command("push 5"));
    QTRY_COMPARE_WITH_TIMEOUT(hid.RxPos, next + 20, 30000);
    QCOMPARE(appended(next, 5).toHex(' '), counters(0, 5).toHex(' '));
    QTest::qWait(300);
    QCOMPARE(hid.RxPos, next + 20);
    hid.ReleaseDevice();
}

void TestRealHid::reportOfAnotherDeviceDuringRead()
{
    // The instrument is busy on follow-up request 1, after the first part of
    // the answer has come; meanwhile the other device sends a report with 2
    // words, which its reader hands to ShowRead.
    const QStringList lines = {"Autohaus Mueller GmbH", "Ringstrasse 4", "", "", ""};
    EmulatorProcess tormel({"--product", "Tormel7", "--busy-polls", "5", "--busy-at", "1", "--block",
                            QString::fromLatin1(blockOf(lines).toHex())});
    EmulatorProcess other({"--product", "B"});
    START_EMULATORS(&tormel, &other);
    ProgramWindows w;
    QVERIFY(w.start(2));
    QVERIFY(w.choose("Tormel7"));
    const int start = w.hid().RxPos;

    bool appendedInPause = false;
    whenever([&] { return tormel.fetchCount() >= 2; }, [&] {
        appendedInPause = other.command("input 00 00 02 02 5a5a5a5a")
                          && QTest::qWaitFor([&] { return w.hid().RxPos == start + 4; }, 30000);
    });
    w.ui().Adresse_lesen->click();

    QVERIFY(appendedInPause);
    QCOMPARE(w.status(), QStringLiteral(" OK "));
    QCOMPARE(w.edits(), lines);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(HIDReader::RxBuffer.data()) + start, 4), QByteArray("ZZZZ"));
}

void TestRealHid::programEndsWhileReportsStream()
{
    // Both instruments stream as fast as the kernel takes reports; the
    // program is run as it runs (event loop and all) and closed meanwhile.
    EmulatorProcess a({"--product", "A", "--push-every", "1"});
    EmulatorProcess b({"--product", "B", "--push-every", "1"});
    START_EMULATORS(&a, &b);
    BoxAnswerer boxes;

    int32_t received = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!HID_Unit || !Lydrano || !Lydrano->isVisible() || HID_Unit->RxPos < 4000)
            return;
        received = HID_Unit->RxPos;
        closer.stop();
        Lydrano->close();
    });
    closer.start(10);
    const int rc = lydrano::windows::Application::runWindows([] { return lydrano::platform::createSystemBackend(); });
    FormLydranoAdresse::resetUnitState();

    QCOMPARE(rc, 0);
    QVERIFY(received >= 4000);
    QVERIFY(!HID_Unit && !Lydrano);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(a.running() && b.running()); // the instruments did not notice anything
}

void TestRealHid::windowReadsWhatTheToolWrote_data()
{
    QTest::addColumn<QStringList>("emulator");
    QTest::addColumn<QString>("align");
    QTest::addColumn<int>("room"); // the fields' leading blanks: the share of 24 - length

    QTest::newRow("Tormel7, as typed") << QStringList{"--product", "Tormel7"} << "left" << 0;
    QTest::newRow("ZENOlite, centre mark") << QStringList{"--pid", "83f1", "--product", "ZENOlite K41"} << "center" << 2;
    QTest::newRow("ZENOlite, right mark") << QStringList{"--pid", "83f1", "--product", "ZENOlite K41"} << "right" << 1;
}

// The tool writes the lines; then the program, started afresh, reads them
// into its fields, aligned as the marks say: a ZENOlite's centre mark gives
// (24 - length) / 2 leading blanks, its right mark 24 - length.
void TestRealHid::windowReadsWhatTheToolWrote()
{
    QFETCH(QStringList, emulator);
    QFETCH(QString, align);
    QFETCH(int, room);
    EmulatorProcess instrument(emulator);
    START_EMULATORS(&instrument);

    QProcess tool;
    tool.start(QStringLiteral(LYDRANO_ADDRESS_TOOL), QStringList{"write", "--align", align} + SampleLines);
    QVERIFY(tool.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QVERIFY(tool.readAllStandardOutput().endsWith("\tverified\n"));

    ProgramWindows w;
    QVERIFY(w.start(1));
    w.ui().Adresse_lesen->click();
    QCOMPARE(w.status(), QStringLiteral(" OK "));
    QStringList expected;
    for (const QString& line : SampleLines)
        expected << QString(room ? (24 - line.size()) / room : 0, u' ') + line;
    QCOMPARE(w.edits(), expected);
}

// One program at a time on an instrument: while another holds its node (a
// lock of the test's own, then a write of lydrano-address whose instrument
// is busy a while after each report) the window's read fails at once and
// sends nothing; the tool's write goes on undisturbed.
void TestRealHid::windowAndToolTakeTurns()
{
    EmulatorProcess tormel({"--product", "Tormel7", "--busy-polls", "25"});
    START_EMULATORS(&tormel);
    ProgramWindows w;
    QVERIFY(w.start(1));

    const int fd = ::open(qPrintable(tormel.node()), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    w.ui().Adresse_lesen->click();
    ::close(fd);
    QCOMPARE(w.status(), QStringLiteral(" Error !"));
    QVERIFY(tormel.outputReports().isEmpty());

    QProcess tool;
    tool.start(QStringLiteral(LYDRANO_ADDRESS_TOOL), QStringList{"write", "Q V T GmbH"});
    QVERIFY(tool.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return tormel.fetchCount() >= 2; }, 30000));
    const int sentByTool = int(tormel.outputReports().size());
    w.ui().Adresse_schreiben->click();
    QCOMPARE(w.status(), QStringLiteral(" Fehler !"));
    QVERIFY(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QVERIFY(tool.readAllStandardOutput().endsWith("\tverified\n"));
    QVERIFY(sentByTool >= 1);
    // The tool's write (3 data reports) and its read-back (3 reports): none of the window's.
    QCOMPARE(tormel.outputReports().size(), 6);
}

QTEST_MAIN(TestRealHid)
#include "tst_realhid.moc"
