// lydrano-address, the installed kind of program, on real kernel HID devices:
// the executable run as a user without root rights inside the QEMU guest,
// against uhid-instrument processes (hidraw, hidapi, udev). list, read,
// write, --all over two instruments, an instrument whose node this user may
// not open, and a real Ctrl+C (SIGINT) during a transfer.

#include "tests/vm/EmulatorProcess.h"

#include "hid/link/AccessFix.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <signal.h>
#include <unistd.h>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

QString toolPath()
{
    return QStringLiteral(LYDRANO_ADDRESS_TOOL);
}

// Runs the tool to its end, pumping the event loop (the emulators log meanwhile).
Run tool(const QStringList& args)
{
    QProcess p;
    p.start(toolPath(), args);
    const bool ended = p.waitForStarted(10000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000);
    if (!ended)
        p.kill();
    p.waitForFinished(5000);
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray blockOf(const QList<QByteArray>& lines)
{
    QByteArray block(125, '\0');
    for (int n = 0; n < lines.size(); ++n)
        block.replace(25 * n, lines[n].size(), lines[n]);
    return block;
}

// The block the emulator logged last as stored by a write ("block <hex>").
QByteArray storedBlock(const EmulatorProcess& e)
{
    const QStringList blocks = e.log().filter(QRegularExpression(QStringLiteral("^block ")));
    return blocks.isEmpty() ? QByteArray() : QByteArray::fromHex(blocks.last().mid(6).toLatin1());
}

int commandsReceived(const EmulatorProcess& e, uint8_t low)
{
    int n = 0;
    for (const QByteArray& r : e.outputReports())
        n += r.size() > 4 && uint8_t(r[1]) == 0x01 && uint8_t(r[2]) == low && r[3] == 0 && r[4] == 0;
    return n;
}

} // namespace

class TestAddressTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsInstrumentsWithNodesAndAccess();
    void readsTheStoredLines();
    void writesAndVerifies();
    void writesAllInstruments();
    void refusesWhereTheUserHasNoAccess();
    void ctrlCStopsAtTheNextPause();
};

void TestAddressTool::initTestCase()
{
    const QString missing = guestMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), LYDRANO_ADDRESS_TOOL);
}

// The guest's udev leaves 152a:83f2 nodes to root, mode 0600 (CMakeLists.txt):
// "Locked" is there, this user may not open it. 152a:83f4 is no instrument.
void TestAddressTool::listsInstrumentsWithNodesAndAccess()
{
    EmulatorProcess tormel({"--product", "Tormel7", "--serial", "0042"});
    EmulatorProcess zeno({"--pid", "83f1", "--product", "ZENOlite K41", "--serial", "0815"});
    EmulatorProcess other({"--pid", "83f4", "--product", "Vendor Gadget"});
    EmulatorProcess locked({"--pid", "83f2", "--product", "Locked"});
    START_EMULATORS(&tormel, &zeno, &other);
    QVERIFY2(locked.start(), qPrintable(locked.errorText()));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(locked.node()).ownerId(), 0u, 30000);

    const Run r = tool({"list"});
    QCOMPARE(r.status, 0);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.takeLast(), "Locked\t" + locked.node() + "\tno access"); // those it cannot open come last
    lines.sort();
    QCOMPARE(lines, (QStringList{"Tormel7 (Serial=0042)\t" + tormel.node() + "\tok",
                                 "ZENOlite K41 (Serial=0815)\t" + zeno.node() + "\tok"}));
    QCOMPARE(r.err, "lydrano-address: no access to Locked\n" + accessFixText() + "\n");
}

void TestAddressTool::readsTheStoredLines()
{
    const QByteArray block = blockOf({"\x1E" "Q V T GmbH", "\x1E" "Lindenweg 27", "\x1E" "31608 Tannwiesen", "\x1E", "\x1E"});
    EmulatorProcess zeno({"--pid", "83f1", "--product", "ZENOlite K41", "--serial", "0815", "--busy-polls", "3",
                          "--block", QString::fromLatin1(block.toHex())});
    START_EMULATORS(&zeno);
    const Run r = tool({"read", "--device", "0815"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("instrument: ZENOlite K41 (Serial=0815)\nmark: center\n"
                                   "1: Q V T GmbH\n2: Lindenweg 27\n3: 31608 Tannwiesen\n4: \n5: \n"));
    QCOMPARE(zeno.outputReports().size(), 3); // 0x0120 and follow-ups 1 and 2
    QCOMPARE(zeno.fetchCount(), 3 * 4);       // each through 3 busy answers
}

void TestAddressTool::writesAndVerifies()
{
    EmulatorProcess zeno({"--pid", "83f1", "--product", "ZENOlite K41", "--busy-polls", "2"});
    START_EMULATORS(&zeno);
    const Run r = tool({"write", "--device", zeno.node(), "--align", "right", "Q V T GmbH", "Lindenweg 27"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, "ZENOlite K41\t" + zeno.node() + "\tverified\n");
    QCOMPARE(storedBlock(zeno), blockOf({"\x1F" "Q V T GmbH", "\x1F" "Lindenweg 27", "\x1F", "\x1F", "\x1F"}));
    QCOMPARE(commandsReceived(zeno, 0x21), 1);
    QCOMPARE(commandsReceived(zeno, 0x20), 1); // the read-back
}

void TestAddressTool::writesAllInstruments()
{
    EmulatorProcess a({"--product", "Tormel7", "--serial", "A1"});
    EmulatorProcess b({"--product", "Tormel7", "--serial", "B2"});
    START_EMULATORS(&a, &b);
    const Run r = tool({"write", "--all", "Q V T GmbH", "", "31608 Tannwiesen"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines, (QStringList{"Tormel7 (Serial=A1)\t" + a.node() + "\tverified",
                                 "Tormel7 (Serial=B2)\t" + b.node() + "\tverified"}));
    const QByteArray expected = blockOf({"Q V T GmbH", "", "31608 Tannwiesen"});
    QCOMPARE(storedBlock(a), expected);
    QCOMPARE(storedBlock(b), expected);

    // Without --all or --device, two instruments are a usage error: nothing written.
    const Run unclear = tool({"write", "other"});
    QCOMPARE(unclear.status, 2);
    QCOMPARE(commandsReceived(a, 0x21), 1);
    QCOMPARE(commandsReceived(b, 0x21), 1);
}

void TestAddressTool::refusesWhereTheUserHasNoAccess()
{
    EmulatorProcess locked({"--pid", "83f2", "--product", "Locked"});
    QVERIFY2(locked.start(), qPrintable(locked.errorText()));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(locked.node()).ownerId(), 0u, 30000);
    QVERIFY(::access(qPrintable(locked.node()), R_OK | W_OK) != 0);

    const Run read = tool({"read"});
    QCOMPARE(read.status, 4);
    QCOMPARE(read.out, QString());
    QCOMPARE(read.err, "lydrano-address: Locked: no access: " + accessFixText() + "\n");

    EmulatorProcess open({"--product", "Tormel7"});
    START_EMULATORS(&open);
    const Run write = tool({"write", "--all", "abc"});
    QCOMPARE(write.status, 4);
    QCOMPARE(write.out, "Tormel7\t" + open.node() + "\tverified\nLocked\t" + locked.node() + "\tno access\n");
    QCOMPARE(storedBlock(open), blockOf({"abc"}));
    QVERIFY(locked.outputReports().isEmpty());
}

// SIGINT while the instrument answers busy to the first data report's polls:
// the tool sends nothing more, closes the node and says what it may hold.
void TestAddressTool::ctrlCStopsAtTheNextPause()
{
    EmulatorProcess busy({"--product", "Tormel7", "--busy-polls", "1000000"});
    START_EMULATORS(&busy);
    QProcess p;
    p.start(toolPath(), {"write", "abc"});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return busy.fetchCount() >= 5; }, 30000));
    ::kill(pid_t(p.processId()), SIGINT);
    QElapsedTimer sinceStop;
    sinceStop.start();
    QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), "Tormel7\t" + busy.node() + "\tstopped\n");
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             QStringLiteral("lydrano-address: Tormel7: write stopped by Ctrl+C before the instrument acknowledged it: "
                            "it may hold the old lines or the new ones; read it to see\n"));
    QCOMPARE(busy.outputReports().size(), 1); // the first data report only
    const int fetches = busy.fetchCount();
    QTest::qWait(200);
    QCOMPARE(busy.fetchCount(), fetches); // nothing polls any more
}

QTEST_GUILESS_MAIN(TestAddressTool)
#include "tst_addresstool.moc"
