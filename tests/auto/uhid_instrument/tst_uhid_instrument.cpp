// The uhid emulator's pure parts: its command line (also used by the "set"
// control command), the hex text of its log and commands, and its report
// descriptor read back by the program's own descriptor parser; whom it runs
// as, and the emulator refusing the files it must not write into.

#include "tools/uhid-instrument/EmulatorOptions.h"
#include "tools/uhid-instrument/HexText.h"
#include "tools/uhid-instrument/InstrumentReports.h"
#include "tools/uhid-instrument/Privileges.h"

#include "hid/platform/ReportDescriptor.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace lydrano::uhid_instrument;

namespace {

// The arguments as the program gets them (string views into storage).
struct Args {
    // `storage` owns the characters and `views` points into them, so an Args has to outlive every
    // use of its views. Do not copy one: the copy's views would still point into the first one's
    // storage.
    std::vector<std::string> storage;
    std::vector<std::string_view> views;
    explicit Args(const QStringList& list)
    {
        for (const QString& s : list)
            storage.push_back(s.toStdString());
        // The views are taken only once `storage` is complete. A push_back may move the strings to
        // new memory, and views taken earlier would then dangle.
        views.assign(storage.begin(), storage.end());
    }
};

// The uhid device where this process may use it (in the guest run), or
// none (a host without it: the rows that need it are skipped there).
QString usableUhid()
{
    // access() fails alike for a missing device and for a forbidden one, so both give the empty
    // string. Reading and writing must both be allowed.
    return ::access("/dev/uhid", R_OK | W_OK) == 0 ? QStringLiteral("/dev/uhid") : QString();
}

QByteArray toBytes(const std::vector<uint8_t>& v)
{
    // The bytes are copied, so the result may outlive `v`.
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

} // namespace

class TestUhidInstrument : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void badOptions_data();
    void badOptions();
    void setCommandIsAllOrNothing();
    void hexText_data();
    void hexText();
    void descriptorAsTheProgramReadsIt_data();
    void descriptorAsTheProgramReadsIt();
    void counterReport();
    void dropTarget_data();
    void dropTarget();
    void refusedFiles_data();
    void refusedFiles();
    void rootIsGivenUpBeforeOtherFiles();
};

void TestUhidInstrument::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("busyPolls");
    // -1 means after every report, which is also the default.
    QTest::addColumn<int>("busyAt");
    QTest::addColumn<int>("echo"); // -1: not set
    QTest::addColumn<QByteArray>("block");

    QTest::newRow("defaults: 152a:83f0, no strings, no faults")
        << QStringList{} << 0x152A << 0x83F0 << "" << 0 << -1 << -1 << QByteArray();
    // "2000" has no prefix and is still read as hex: 0x2000, which is 8192 in decimal.
    QTest::newRow("ids in hex, with and without 0x")
        << QStringList{"--vid", "0x045B", "--pid", "2000"} << 0x045B << 0x2000 << "" << 0 << -1 << -1
        << QByteArray();
    QTest::newRow("product with blanks and umlaut")
        << QStringList{"--product", QString::fromUtf8("ZENOlite Gerät")} << 0x152A << 0x83F0
        << QString::fromUtf8("ZENOlite Gerät") << 0 << -1 << -1 << QByteArray();
    // 0xFFFF arrives as 65535 and so stays distinct from the -1 that marks an unset echo.
    QTest::newRow("busy after report 2, FF FF echo")
        << QStringList{"--busy-polls", "300", "--busy-at", "2", "--echo", "ffff"} << 0x152A << 0x83F0 << ""
        << 300 << 2 << 0xFFFF << QByteArray();
    // The 3 is overwritten by "every", so -1 is expected: options take effect in the order given.
    QTest::newRow("busy after every report, the later option wins")
        << QStringList{"--busy-at", "3", "--busy-at", "every", "--busy-polls", "1"} << 0x152A << 0x83F0 << ""
        << 1 << -1 << -1 << QByteArray();
    // 250 digits make 125 bytes of 0x44. This is the longest block accepted; badOptions() has the
    // row with one byte more.
    QTest::newRow("block of 125 bytes") << QStringList{"--block", QString(250, u'4')} << 0x152A << 0x83F0 << ""
                                        << 0 << -1 << -1 << QByteArray(125, 0x44);
}

void TestUhidInstrument::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(QString, product);
    QFETCH(int, busyPolls);
    QFETCH(int, busyAt);
    QFETCH(int, echo);
    QFETCH(QByteArray, block);

    // `a` is a named local because the parser reads through its views; the strings behind them
    // have to be alive during that call.
    const Args a(args);
    std::string error;
    const auto o = parseOptions(a.views, &error);
    // A failure ends the test here, before `o` is dereferenced, and prints the parser's own
    // message.
    QVERIFY2(o, error.c_str());
    QCOMPARE(int(o->vendorId), vid);
    QCOMPARE(int(o->productId), pid);
    QCOMPARE(QString::fromStdString(o->product), product);
    QCOMPARE(o->faults.busyPolls, busyPolls);
    QCOMPARE(o->faults.busyAt, busyAt);
    QCOMPARE(o->faults.echo ? int(*o->faults.echo) : -1, echo);
    QCOMPARE(toBytes(o->block), block);
    // No row passes --output-bytes, so this checks the default each time.
    QCOMPARE(o->outputBytes, 64);
}

void TestUhidInstrument::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    // "--busy" is the start of both --busy-polls and --busy-at, yet it is refused: option names
    // have to be written out.
    QTest::newRow("unknown option") << QStringList{"--busy"} << "unknown option --busy";
    QTest::newRow("value missing at the end") << QStringList{"--pid"} << "--pid needs a value";
    // One bad digit spoils the whole value; stopping at the "g" would give 0x83 instead.
    QTest::newRow("not hex") << QStringList{"--pid", "83g0"} << "bad value for --pid: 83g0";
    // 0x1152A is 70954, above 65535. Cut to 16 bits it would become 0x152A, the default vendor id,
    // and the mistake would go unseen.
    QTest::newRow("more than 16 bits") << QStringList{"--vid", "1152a"} << "bad value for --vid: 1152a";
    QTest::newRow("negative count") << QStringList{"--busy-polls", "-1"} << "bad value for --busy-polls: -1";
    QTest::newRow("count byte above 255") << QStringList{"--count-byte", "256"} << "bad value for --count-byte: 256";
    // 252 digits make 126 bytes, one more than the longest block accepted. The message repeats the
    // value in full.
    QTest::newRow("block of 126 bytes") << QStringList{"--block", QString(252, u'0')}
                                        << "bad value for --block: " + QString(252, u'0');
    QTest::newRow("block with an odd digit") << QStringList{"--block", "414"} << "bad value for --block: 414";
    QTest::newRow("no output report") << QStringList{"--output-bytes", "0"} << "bad value for --output-bytes: 0";
}

void TestUhidInstrument::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const Args a(args);
    std::string said;
    // Failure shows as a result without a value; the reason comes only through `said`, which is
    // then compared word for word.
    QVERIFY(!parseOptions(a.views, &said));
    QCOMPARE(QString::fromStdString(said), error);
}

void TestUhidInstrument::setCommandIsAllOrNothing()
{
    // "set --busy-polls 5 --echo 0g": the second word is bad, so nothing changes.
    EmulatorOptions o;
    std::string error;
    const auto words = splitWords("  --busy-polls 5\t--echo 0g ");
    // Blanks and tabs both separate words, and those at the ends or in a row make no empty words.
    // What remains is "--busy-polls", "5", "--echo" and "0g".
    QCOMPARE(words.size(), size_t(4));
    QVERIFY(!applyOptions(o, words, &error));
    // The 5 was valid and stood before the bad word, but it must not reach `o`. Otherwise a
    // refused command would leave the emulator half changed.
    QCOMPARE(o.faults.busyPolls, 0);
    QVERIFY(!o.faults.echo);

    // The same `o` is used again, which shows that a refused command does not hinder the next one.
    // --fail-gets stands alone, without a value.
    QVERIFY(applyOptions(o, splitWords("--busy-polls 5 --fail-gets"), &error));
    QCOMPARE(o.faults.busyPolls, 5);
    QVERIFY(o.faults.failGets);
}

void TestUhidInstrument::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    // Empty text is valid and gives no bytes, which is not the same as the missing result of bad
    // text.
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("a data report head") << "0001200000003f1d" << true << QByteArray::fromHex("0001200000003f1d");
    QTest::newRow("upper case, blanks between bytes") << "00 FF\tA5" << true << QByteArray::fromHex("00ffa5");
    // Blanks may stand only between whole bytes, so the two zeros are not joined into one byte.
    QTest::newRow("blank inside a byte") << "0 0" << false << QByteArray();
    QTest::newRow("odd digit count") << "001" << false << QByteArray();
    // The "x" is refused: the 0x prefix that --vid takes is not allowed in hex text.
    QTest::newRow("not a digit") << "0x01" << false << QByteArray();
}

void TestUhidInstrument::hexText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto parsed = fromHex(text.toStdString());
    QCOMPARE(bool(parsed), valid);
    // Without a value there is nothing to dereference, so the invalid rows end here.
    if (!valid)
        return;
    QCOMPARE(toBytes(*parsed), bytes);
    // And back: lower-case digits, no blanks.
    QCOMPARE(QString::fromStdString(toHex(*parsed)), QString::fromLatin1(bytes.toHex()));
}

void TestUhidInstrument::descriptorAsTheProgramReadsIt_data()
{
    QTest::addColumn<int>("outputBytes");
    QTest::newRow("64 bytes: OutLen 65, W 29") << 64;
    QTest::newRow("7 bytes: OutLen 8, W 0") << 7;
    // 300 is 0x012C and does not fit into one byte, so the descriptor needs the longer form of the
    // item and the parser has to read it.
    QTest::newRow("300 bytes: two-byte Report Count") << 300;
}

void TestUhidInstrument::descriptorAsTheProgramReadsIt()
{
    QFETCH(int, outputBytes);
    // Only the output size varies between the rows; the input size is the same constant in each.
    const auto rd = instrumentReportDescriptor(InputReportBytes, outputBytes);
    const auto summary = lydrano::platform::parseReportDescriptor(rd);
    QVERIFY(summary.valid);
    QVERIFY(!summary.usesReportIds);
    // The parser's length is one byte more than the report's data, even without report ids: 64
    // gives 65 and 300 gives 301.
    QCOMPARE(summary.outputReportLength, outputBytes + 1);
}

void TestUhidInstrument::counterReport()
{
    // 00 00 02 02, then the counter high byte first, zeros to 64 bytes.
    const auto r = lydrano::uhid_instrument::counterReport(258);
    // The counter is 258, which is 0x0102. Its last two bytes differ, so a swapped byte order
    // would show; the expected start is 00 00 02 02 00 00 01 02.
    QByteArray expected(64, '\0');
    expected.replace(0, 8, QByteArray::fromHex("0000020200000102"));
    // 64 bytes are read straight from r.data(), so the report must be at least that long.
    // Comparing as spaced hex makes a failure readable.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.data()), 64).toHex(' '), expected.toHex(' '));
}

void TestUhidInstrument::dropTarget_data()
{
    QTest::addColumn<int>("euid");
    // Null and empty are different inputs here: null is passed on as a null pointer, "" as a
    // pointer to an empty string.
    QTest::addColumn<QByteArray>("sudoUid"); // null: unset
    QTest::addColumn<QByteArray>("sudoGid");
    QTest::addColumn<int>("uid"); // -1: stays as it is
    QTest::addColumn<int>("gid");
    QTest::addColumn<bool>("refused");
    // The ids sudo left behind do not matter when the effective user is not root.
    QTest::newRow("a user: nothing to give up") << 1000 << QByteArray("1000") << QByteArray("1000") << -1 << -1 << false;
    // The two ids differ, so a mix-up of user and group would fail the row.
    QTest::newRow("root via sudo: the sudo user") << 0 << QByteArray("1000") << QByteArray("1001") << 1000 << 1001 << false;
    QTest::newRow("root itself: root") << 0 << QByteArray() << QByteArray() << -1 << -1 << false;
    // Here sudo names root itself, so there is no one to change to. That is no error, and the
    // result is the same as without sudo.
    QTest::newRow("sudo by root: root") << 0 << QByteArray("0") << QByteArray("0") << -1 << -1 << false;
    // With only half of the pair known, the emulator must not go on as root or guess a group, so
    // this is an error and not "stay as it is".
    QTest::newRow("SUDO_GID missing: refused") << 0 << QByteArray("1000") << QByteArray() << -1 << -1 << true;
    QTest::newRow("SUDO_UID not a number: refused") << 0 << QByteArray("alice") << QByteArray("1000") << -1 << -1 << true;
    // QByteArray("") is empty but not null, so the function sees a variable that is set without a
    // value. Compare the "root itself" row, where both are unset.
    QTest::newRow("SUDO_UID empty: refused") << 0 << QByteArray("") << QByteArray("1000") << -1 << -1 << true;
    // 4294967295 is -1 as a 32-bit id. The calls of the setresuid family take that as "leave
    // unchanged", so root would be kept without any error.
    QTest::newRow("SUDO_UID -1: refused") << 0 << QByteArray("4294967295") << QByteArray("1000") << -1 << -1 << true;
}

void TestUhidInstrument::dropTarget()
{
    QFETCH(int, euid);
    QFETCH(QByteArray, sudoUid);
    QFETCH(QByteArray, sudoGid);
    QFETCH(int, uid);
    QFETCH(int, gid);
    QFETCH(bool, refused);
    std::string error;
    // The full name is needed, as the plain one would find this test's own slot, which hides the
    // function.
    const auto target = lydrano::uhid_instrument::dropTarget(uid_t(euid), sudoUid.isNull() ? nullptr : sudoUid.constData(),
                                                   sudoGid.isNull() ? nullptr : sudoGid.constData(), &error);
    QCOMPARE(!error.empty(), refused);
    // No target has two meanings: stay as the present user, or refuse. Both kinds of row have uid
    // -1, and only the error text checked above tells them apart.
    QCOMPARE(target.has_value(), uid >= 0);
    if (target) {
        QCOMPARE(int(target->uid), uid);
        QCOMPARE(int(target->gid), gid);
    }
}

// Each row gives the emulator one file it must refuse, sets the file up in a
// fresh folder, and names what must be left as it was: `guarded` keeps its
// content ("" : it must not come into being). "UHID" stands for the uhid
// device, where the row is about another file: such rows need one this
// process may open (the guest run) and are skipped elsewhere; the emulator
// refuses before it creates a device.
void TestUhidInstrument::refusedFiles_data()
{
    QTest::addColumn<QStringList>("args");   // "DIR" is the folder
    QTest::addColumn<QString>("setUp");      // regular | fifo | symlink-to-regular | dangling | existing
    QTest::addColumn<QString>("guarded");
    QTest::addColumn<QString>("message");
    const QString notUhid = QStringLiteral("is not the uhid device (character device 10:239)");
    QTest::newRow("--uhid a regular file") << QStringList{"--uhid", "DIR/file"} << "regular" << "file" << notUhid;
    QTest::newRow("--uhid a link to a regular file") << QStringList{"--uhid", "DIR/link"} << "symlink-to-regular"
                                                     << "file" << notUhid;
    QTest::newRow("--uhid a fifo") << QStringList{"--uhid", "DIR/fifo"} << "fifo" << "" << notUhid;
    // /dev/null is a character device too, so the kind of file is not enough; the device number
    // has to be compared as well.
    QTest::newRow("--uhid another character device") << QStringList{"--uhid", "/dev/null"} << "" << "" << notUhid;
    // The link points to a name that does not exist. An ordinary open that creates files would
    // follow it and make DIR/target, which the test looks for afterwards.
    QTest::newRow("--log a link to a new file") << QStringList{"--uhid", "UHID", "--log", "DIR/link"}
                                                << "dangling" << "" << "cannot open log";
    QTest::newRow("--log a link to a file") << QStringList{"--uhid", "UHID", "--log", "DIR/link"}
                                            << "symlink-to-regular" << "file" << "cannot open log";
    // The ready file has to be made new, so even a plain file is refused, and its content must
    // survive.
    QTest::newRow("--ready-file existing") << QStringList{"--uhid", "UHID", "--ready-file", "DIR/file"}
                                           << "existing" << "file" << "must not exist yet";
    QTest::newRow("--ready-file a link to a new file") << QStringList{"--uhid", "UHID", "--ready-file", "DIR/link"}
                                                       << "dangling" << "" << "must not exist yet";
}

void TestUhidInstrument::refusedFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setUp);
    QFETCH(QString, guarded);
    QFETCH(QString, message);
    // The list is searched for an argument that is exactly "UHID", in capitals, so the option
    // "--uhid" does not count. Rows without it run on hosts that have no uhid device.
    if (args.contains(QStringLiteral("UHID"))) {
        const QString uhid = usableUhid();
        if (uhid.isEmpty())
            QSKIP("needs a usable /dev/uhid (run in the guest)");
        // This also respects case, which keeps the option name "--uhid" as it is.
        args.replaceInStrings(QStringLiteral("UHID"), uhid);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("file");
    const QByteArray content = "kept as it was\n";
    // "regular" and "existing" set up the same file. The QFile closes at the end of this block, so
    // the content is on disk before the emulator starts.
    if (setUp == "regular" || setUp == "symlink-to-regular" || setUp == "existing") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (setUp == "symlink-to-regular")
        QVERIFY(QFile::link(file, dir.filePath("link")));
    // "target" is never created here, so if it exists later, the emulator made it through the
    // link.
    if (setUp == "dangling")
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("link")));
    if (setUp == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    // The folder's path is random and goes in last, so the replacement of "UHID" above cannot
    // alter it.
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());

    QProcess emulator;
    emulator.start(QStringLiteral(UHID_INSTRUMENT), args);
    // The time limit also catches an emulator that accepts a file and keeps running, or that
    // blocks while opening the fifo, where it should refuse.
    QVERIFY(emulator.waitForFinished(10000));
    // A crash is ruled out first, because the exit code means something only after a normal exit.
    QCOMPARE(emulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(emulator.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(emulator.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    // This check matters for the "dangling" rows. In the fifo and /dev/null rows nothing points to
    // "target", so it holds there anyway.
    if (guarded.isEmpty()) {
        QVERIFY2(!QFileInfo::exists(dir.filePath("target")), "the link's target was made");
    } else {
        QFile f(dir.filePath(guarded));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole content is compared, so emptying the file, appending to it or overwriting it
        // would each be noticed.
        QCOMPARE(f.readAll(), content);
    }
}

// Run as root with sudo's variables: the log and the ready file belong to the
// sudo user, so they were made after root was given up (and the uhid node,
// opened before, was root's to open).
void TestUhidInstrument::rootIsGivenUpBeforeOtherFiles()
{
    // Only root can change to another user, so without it there is nothing to observe.
    if (::geteuid() != 0)
        QSKIP("needs root");
    const QString uhid = usableUhid();
    if (uhid.isEmpty())
        QSKIP("needs a usable /dev/uhid (run in the guest)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A QTemporaryDir is open to its owner alone, here root. Once the emulator runs as 65534 it
    // counts as "other" and needs these rights to create its files in the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString log = dir.filePath("log");
    const QString ready = dir.filePath("ready");
    QProcess emulator;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert() replaces values already there, so the ids are 65534 even when the test itself was
    // started through sudo.
    env.insert("SUDO_UID", "65534");
    env.insert("SUDO_GID", "65534");
    emulator.setProcessEnvironment(env);
    emulator.start(QStringLiteral(UHID_INSTRUMENT), {"--uhid", uhid, "--log", log, "--ready-file", ready});
    QVERIFY(emulator.waitForStarted(10000));
    // The ready file names the hidraw node once the device exists.
    const bool readied = QTest::qWaitFor([&] { return QFileInfo(ready).size() > 0; }, 20000);
    // The emulator is stopped before `readied` is judged. A failed check returns at once, and this
    // way it does not leave the emulator running, and its error output is complete for the
    // message.
    emulator.terminate();
    QVERIFY(emulator.waitForFinished(10000));
    QVERIFY2(readied, emulator.readAllStandardError().constData());
    for (const QString& path : {log, ready}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // A file belongs to the effective user of the process that creates it, so an owner of 0
        // would mean that it was made while the emulator was still root.
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }
}

// The test needs no display, but it does need an application object, since QTest::qWaitFor
// processes events while it waits.
QTEST_GUILESS_MAIN(TestUhidInstrument)
#include "tst_uhid_instrument.moc"
