// lydrano-address, the installed kind of program, on real kernel HID devices:
// the executable run as a user without root rights inside the QEMU guest,
// against uhid-instrument processes (hidraw, hidapi, udev). list, read,
// write, --device by VID:PID and by a part of the name, -q and --json, --all
// over two instruments and over four written at once, an instrument whose node this user may not open,
// real signals during a write (SIGINT, SIGTERM, a second SIGINT),
// short input reports, an instrument held by another program, and one that
// goes away after the last data report of a write.

#include "tests/support/EmulatorProcess.h"

#include "hid/link/AccessFix.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

using namespace lydrano::testing;

using namespace Qt::StringLiterals;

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
    void writesAllAtOnce();
    void refusesWhereTheUserHasNoAccess();
    void stopAfterTheDataReports_data();
    void stopAfterTheDataReports();
    void secondCtrlCEndsAtOnce();
    void shortInputReportIsNoAnswer();
    void instrumentInUseByAnotherProgram();
    void twoToolsAtOnce();
    void goneAfterTheLastDataReport();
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
    QCOMPARE(lines.takeLast(), "Locked\t" + locked.node() + "\t152a:83f2\tno access"); // those it cannot open come last
    lines.sort();
    QCOMPARE(lines, (QStringList{"Tormel7 (Serial=0042)\t" + tormel.node() + "\t152a:83f0\tok",
                                 "ZENOlite K41 (Serial=0815)\t" + zeno.node() + "\t152a:83f1\tok"}));
    QCOMPARE(r.err, "lydrano-address: no access to Locked\n" + lydrano::link::accessFixText() + "\n");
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

    // By the USB IDs the kernel device reports, and by a part of the name.
    for (const char* selector : {"152A:83F1", "zenolite"}) {
        const Run again = tool({"read", "--device", selector});
        QCOMPARE(again.err, QString());
        QCOMPARE(again.out, r.out);
    }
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

    // Without --all or --device, two instruments are a usage error, and so is
    // a part of the name that both have: nothing written, both named.
    const Run unclear = tool({"write", "other"});
    QCOMPARE(unclear.status, 2);
    const Run shared = tool({"write", "--device", "tormel", "other"});
    QCOMPARE(shared.status, 2);
    QVERIFY2(shared.err.contains(a.node()) && shared.err.contains(b.node()), qPrintable(shared.err));

    // -q and --json: the results left out, or as JSON, one object each.
    const Run quiet = tool({"write", "-q", "--device", "B2", "Q V T GmbH"});
    QCOMPARE(quiet.status, 0);
    QCOMPARE(quiet.out + quiet.err, QString());
    const Run json = tool({"write", "--json", "--all", "Q V T GmbH"});
    QCOMPARE(json.status, 0);
    const QJsonArray results = QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"results"_s).toArray();
    QCOMPARE(results.size(), 2);
    for (const QJsonValue& result : results)
        QCOMPARE(result.toObject().value(u"result"_s).toString(), u"verified"_s);
    QCOMPARE(commandsReceived(a, 0x21), 2);
    QCOMPARE(commandsReceived(b, 0x21), 3);
}

// Four instruments, each busy through 10 polls after every report (about
// 0.2 s a report, six reports an instrument): written at once, the batch
// takes about as long as the write of one. The times go to the test's
// output only; what is checked is the result: every instrument verified,
// the lines in the order list shows the instruments.
void TestAddressTool::writesAllAtOnce()
{
    std::vector<std::unique_ptr<EmulatorProcess>> instruments;
    for (const char* serial : {"S1", "S2", "S3", "S4"})
        instruments.push_back(std::make_unique<EmulatorProcess>(
            QStringList{"--product", "Tormel7", "--serial", serial, "--busy-polls", "10"}));
    START_EMULATORS(instruments[0].get(), instruments[1].get(), instruments[2].get(), instruments[3].get());
    QStringList expected;
    for (const QString& line : tool({"list"}).out.split(u'\n', Qt::SkipEmptyParts))
        expected.append(line.section(u'\t', 0, 1) + u"\tverified"_s);
    QCOMPARE(expected.size(), 4);

    QElapsedTimer clock;
    clock.start();
    const Run one = tool({"write", "--device", "S1", "Q V T GmbH"});
    const qint64 oneMs = clock.restart();
    const Run all = tool({"write", "--all", "Q V T GmbH"});
    const qint64 allMs = clock.elapsed();
    qInfo("write of one instrument: %lld ms; write --all of four: %lld ms (%.2fx)", oneMs, allMs,
          double(allMs) / double(std::max<qint64>(oneMs, 1)));
    QCOMPARE(one.status, 0);
    QCOMPARE(all.err, QString());
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out.split(u'\n', Qt::SkipEmptyParts), expected);
    for (const auto& instrument : instruments) {
        QCOMPARE(storedBlock(*instrument), blockOf({"Q V T GmbH"}));
        QCOMPARE(commandsReceived(*instrument, 0x20), instrument == instruments[0] ? 2 : 1); // the read-backs
    }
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
    QCOMPARE(read.err, "lydrano-address: Locked: no access: " + lydrano::link::accessFixText() + "\n");

    EmulatorProcess open({"--product", "Tormel7"});
    START_EMULATORS(&open);
    const Run write = tool({"write", "--all", "abc"});
    QCOMPARE(write.status, 4);
    QCOMPARE(write.out, "Tormel7\t" + open.node() + "\tverified\nLocked\t" + locked.node() + "\tno access\n");
    QCOMPARE(storedBlock(open), blockOf({"abc"}));
    QVERIFY(locked.outputReports().isEmpty());
}

void TestAddressTool::stopAfterTheDataReports_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cause");
    QTest::newRow("Ctrl+C") << int(SIGINT) << 130 << u"Ctrl+C"_s;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << u"SIGTERM"_s;
}

// A stop in a pause of the first data report of a write, on an instrument
// that stores each data report as it comes: the tool still sends the other
// two (each polled through its busy answers), stops in the last one's poll,
// closes the node and says what the instrument may hold: here all new lines.
void TestAddressTool::stopAfterTheDataReports()
{
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, cause);
    const QByteArray old = blockOf({"old 1", "old 2", "old 3", "old 4", "old 5"});
    EmulatorProcess busy({"--product", "Tormel7", "--busy-polls", "20", "--store-each-report", "--block",
                          QString::fromLatin1(old.toHex())});
    START_EMULATORS(&busy);
    QProcess p;
    p.start(toolPath(), {"write", "new 1", "new 2", "new 3", "new 4", "new 5"});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return busy.fetchCount() >= 3; }, 30000));
    QCOMPARE(busy.outputReports().size(), 1);
    ::kill(pid_t(p.processId()), signal);
    QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), "Tormel7\t" + busy.node() + "\tstopped\n");
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             "lydrano-address: Tormel7: write stopped by " + cause + " before the instrument acknowledged it: "
             "it may hold the old lines or the new ones; read it to see\n");
    QCOMPARE(busy.outputReports().size(), 3); // every data report, no follow-up, no read-back
    QCOMPARE(storedBlock(busy), blockOf({"new 1", "new 2", "new 3", "new 4", "new 5"}));
    const int fetches = busy.fetchCount();
    QTest::qWait(200);
    QCOMPARE(busy.fetchCount(), fetches); // nothing polls any more
}

// A second Ctrl+C between the data reports ends the tool at once, and it
// says what that leaves.
void TestAddressTool::secondCtrlCEndsAtOnce()
{
    EmulatorProcess busy({"--product", "Tormel7", "--busy-polls", "100", "--store-each-report"});
    START_EMULATORS(&busy);
    QProcess p;
    p.start(toolPath(), {"write", "new"});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return busy.fetchCount() >= 3; }, 30000));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(QTest::qWaitFor([&] { return busy.outputReports().size() >= 2; }, 30000));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 2000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             u"lydrano-address: stopped at once, in the middle of a write: the instrument may hold old and new "
             "lines mixed; write it again\n"_s);
    QCOMPARE(busy.outputReports().size(), 2);
}

// Input reports of 10 bytes: the five lines are not in them, and the tool
// says so instead of printing what the missing bytes would read as.
void TestAddressTool::shortInputReportIsNoAnswer()
{
    EmulatorProcess zeno({"--pid", "83f1", "--product", "ZENOlite K41", "--input-bytes", "10", "--block",
                          QString::fromLatin1(blockOf({"ABC Messtechnik", "Lindenweg 27"}).toHex())});
    START_EMULATORS(&zeno);
    const Run r = tool({"read"});
    QCOMPARE(r.status, 6);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41: read failed: the instrument sent a short input report (fewer "
                    "bytes than its words need)\n"_s);
}

// Another program holds the node (as the window or another lydrano-address
// does for a command): the tool fails at once and sends nothing.
void TestAddressTool::instrumentInUseByAnotherProgram()
{
    EmulatorProcess tormel({"--product", "Tormel7"});
    START_EMULATORS(&tormel);
    const int fd = ::open(qPrintable(tormel.node()), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QElapsedTimer took;
    took.start();
    const Run read = tool({"read"});
    const Run write = tool({"write", "abc"});
    ::close(fd);
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(read.status, 6);
    QCOMPARE(read.err, u"lydrano-address: Tormel7: read failed: in use by another program\n"_s);
    QCOMPARE(write.status, 6);
    QCOMPARE(write.out, "Tormel7\t" + tormel.node() + "\tfailed\n");
    QCOMPARE(write.err, u"lydrano-address: Tormel7: write failed: in use by another program\n"_s);
    QVERIFY(tormel.outputReports().isEmpty());

    const Run after = tool({"read"}); // the lock went with its holder
    QCOMPARE(after.status, 0);
}

// A write running in one tool (its instrument busy a while after each
// report) and a read started in a second: the read fails at once, the write
// goes on undisturbed and reads back what it wrote.
void TestAddressTool::twoToolsAtOnce()
{
    EmulatorProcess tormel({"--product", "Tormel7", "--busy-polls", "25"});
    START_EMULATORS(&tormel);
    QProcess writer;
    writer.start(toolPath(), {"write", "Q V T GmbH"});
    QVERIFY(writer.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return tormel.fetchCount() >= 2; }, 30000));
    const Run reader = tool({"read"});
    QVERIFY(QTest::qWaitFor([&] { return writer.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(reader.status, 6);
    QCOMPARE(reader.err, u"lydrano-address: Tormel7: read failed: in use by another program\n"_s);
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(writer.readAllStandardOutput()), "Tormel7\t" + tormel.node() + "\tverified\n");
    QCOMPARE(commandsReceived(tormel, 0x20), 1); // the writer's read-back only
}

// The instrument goes away right after the last data report of a write has
// reached it: it may have stored the lines, and the tool says so.
void TestAddressTool::goneAfterTheLastDataReport()
{
    // Transfers: set 0, fetch, set 1, fetch, set 2: gone after the fifth.
    EmulatorProcess tormel({"--product", "Tormel7", "--unplug-after", "5"});
    START_EMULATORS(&tormel);
    const Run r = tool({"write", "abc"});
    QCOMPARE(r.status, 6);
    QCOMPARE(r.out, "Tormel7\t" + tormel.node() + "\tfailed\n");
    QCOMPARE(r.err, u"lydrano-address: Tormel7: write failed: the instrument has gone; the instrument may hold the "
                    "new lines: read it to see\n"_s);
}

QTEST_GUILESS_MAIN(TestAddressTool)
#include "tst_addresstool.moc"
