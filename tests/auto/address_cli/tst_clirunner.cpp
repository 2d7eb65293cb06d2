// The command runner against a fake link: which instrument it picks, what it
// reads and writes, the read-back check, --all, the header files it reads
// and saves, what goes to standard output and to standard error, and the
// exit status of each way a command ends.

#include "tools/lydrano-address/CliReports.h"
#include "tools/lydrano-address/CliRunner.h"
#include "tests/support/FakeLink.h"
#include "address/HeaderFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace lydrano::testing;

using namespace lydrano::address_tool;

using namespace Qt::Literals::StringLiterals;

namespace {

// A name and a stored line that would clear the terminal and set its title.
const QString Hostile = u"ZENOlite\x1b[2J\x1b]0;owned\x07"_s;
// What text output must show for Hostile: the escape character 0x1B becomes \e and the bell 0x07
// becomes \x07, while the printable characters between them stay as they are. The doubled
// backslashes are C++ spelling; one backslash is printed.
const QString HostileShown = u"ZENOlite\\e[2J\\e]0;owned\\x07"_s;

// One run of the runner with its two streams.
struct Run {
    ExitStatus status;
    QString out;
    QString err;
};

// The streams write straight into the strings of r, so a test sees the text as QString with no
// encoding in between; JSON tests turn it into UTF-8 for the parser. r is declared before the
// streams because they point into it and must go first. Without a third argument the runner gets a
// null standard input, which is enough for commands that do not read "-".
Run run(FakeLink& link, const QStringList& args, QIODevice* in = nullptr)
{
    Run r{};
    QTextStream out(&r.out), err(&r.err);
    CliRunner runner(link, {out, err, in});
    r.status = runner.run(args);
    return r;
}

// Each line starts with the byte 1E, the center mark, and the blank fourth line consists of the
// mark alone. The literals are split after the escape because \x takes all hex digits that follow:
// "\x1E31608" would be read as one oversized number.
const AddrLineTexts Centred{"\x1E" "Q V T GmbH", "\x1E" "Lindenweg 27", "\x1E" "31608 Tannwiesen", "\x1E", "\x1E" "www.qvt.de"};

// Gives the raw text of line n, counted from 0, with its mark still in place. The length stops at
// the first zero byte or at AddrLineCapacity, so a full line without a terminator does not run on
// into the next slot. Latin-1 maps each byte to the code point of the same number: FC gives ü, but
// 80 would give U+0080 and not the € of Windows-1252.
QString slot(const FakeInstrument& i, int n)
{
    const char* s = reinterpret_cast<const char*>(i.stored.data()) + n * lydrano::address::AddressBlock::SlotSize;
    return QString::fromLatin1(s, qstrnlen(s, AddrLineCapacity));
}

} // namespace

// Drives whole commands through CliRunner and checks what they leave behind. A test builds a rig
// with makeRig, may preload stored blocks, and passes arguments through run(), which returns the
// status and the text of both streams. It then looks at the link itself: which nodes were touched
// and what their blocks hold now. A link keeps its state from one run() to the next, so a test can
// write and then read back, while tests and table rows start from a rig of their own.
class TestCliRunner : public QObject {
    Q_OBJECT
private slots:
    void exitStatus_data();
    void exitStatus();
    void listOutput();
    void readOutput();
    void readMark_data();
    void readMark();
    void writeAllAligned();
    void writeAllReportsEach();
    void writeAllAtOnce_data();
    void writeAllAtOnce();
    void refusedLinesAreNamed();
    void readToFileThenWriteIt();
    void fileFromStandardInput();
    void standardInputIsBounded();
    void fileErrorsNameTheFile();
    void outputRefusedKeepsOldFile_data();
    void outputRefusedKeepsOldFile();
    void outputToStandardOutput_data();
    void outputToStandardOutput();
    void helpAndVersion();
    void commandHelpListsItsOptions_data();
    void commandHelpListsItsOptions();
    void quietLeavesOutResults_data();
    void quietLeavesOutResults();
    void writeJson();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void jsonKeepsControlCharacters();
};

// One row per way a command can end. Beside the status, a row pins which instruments were touched,
// since a command refused early must leave them alone, and whether standard error is empty or
// holds a given text.
void TestCliRunner::exitStatus_data()
{
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("touched"); // nodes read or written
    QTest::addColumn<QString>("message");     // part of standard error; empty: nothing there

    const QStringList none, h3{"/dev/hidraw3"}, h4{"/dev/hidraw4"}, h5{"/dev/hidraw5"};
    const QStringList all{"/dev/hidraw3", "/dev/hidraw4", "/dev/hidraw5"};
    // Plain numbers, compared with int(r.status): they are what a calling script sees, so
    // renumbering an ExitStatus enumerator fails rows here.
    const int ok = 0, usage = 2, noInstrument = 3, access = 4, refused = 5, failed = 6, unverified = 7, file = 8;
    // One character over the 23 that an alignment by mark leaves room for.
    const QString x24(24, u'x');

    QTest::newRow("usage error") << "one" << none << QStringList{"bogus"} << usage << none << "unknown command 'bogus'";
    QTest::newRow("list, none connected") << "none" << none << QStringList{"list"} << noInstrument << none
                                          << "no instrument connected";
    QTest::newRow("list, three") << "three" << none << QStringList{"list"} << ok << none << "";
    // An instrument without access is still listed, so the command succeeds. With --json its fix
    // is part of the object and standard error stays empty; the plain list writes the fix there,
    // as listOutput checks.
    QTest::newRow("list, one without access") << "one" << QStringList{"hidraw3:no-access"} << QStringList{"list", "--json"}
                                              << ok << none << "";

    QTest::newRow("read, the only one") << "one" << none << QStringList{"read"} << ok << h3 << "";
    QTest::newRow("read, none connected") << "none" << none << QStringList{"read"} << noInstrument << none
                                          << "no instrument connected";
    // With several instruments none is picked by default: the command ends as a usage error,
    // before anything is touched.
    QTest::newRow("read, three and no --device") << "three" << none << QStringList{"read"} << usage << none
                                                 << "3 instruments connected";
    QTest::newRow("read by display name") << "three" << none << QStringList{"read", "--device", "Tormel7 (Serial=A0042)"}
                                          << ok << h4 << "";
    // "Tormel7" is the whole name of hidraw5 and also the start of the name of hidraw4. A whole
    // match has to win over partial ones, or the instrument without serial could not be chosen by
    // its name.
    QTest::newRow("read by display name without serial") << "three" << none << QStringList{"read", "--device=Tormel7"}
                                                         << ok << h5 << "";
    QTest::newRow("read by serial") << "three" << none << QStringList{"read", "--device", "0815"} << ok << h3 << "";
    QTest::newRow("read by node") << "three" << none << QStringList{"read", "--device", "/dev/hidraw4"} << ok << h4 << "";
    QTest::newRow("read by a part of the name, any case") << "three" << none << QStringList{"read", "--device", "zenolite"}
                                                          << ok << h3 << "";
    // In small letters this is the whole name of neither Tormel7, so the search by part applies
    // and finds two. More than one match is status 2; no match at all, as in the next row, is
    // status 3.
    QTest::newRow("read, a part of two names: both named")
        << "three" << none << QStringList{"read", "--device", "tormel"} << usage << none
        << "'tormel' matches 2 instruments (Tormel7 (Serial=A0042) at /dev/hidraw4, Tormel7 at /dev/hidraw5); "
           "choose one with --device";
    QTest::newRow("read, nothing matches: the instruments connected named")
        << "three" << none << QStringList{"read", "--device", "Gerät"} << noInstrument << none
        << "no instrument 'Gerät'; connected: ZENOlite K41 (Serial=0815) at /dev/hidraw3, Tormel7 (Serial=A0042) at "
           "/dev/hidraw4, Tormel7 at /dev/hidraw5\n";
    QTest::newRow("read --device, none connected") << "none" << none << QStringList{"read", "--device", "0815"}
                                                   << noInstrument << none << "no instrument connected";
    // Here the whole name itself is shared, so a whole match must be unique as well. The node
    // would still tell the two apart.
    QTest::newRow("read, name shared by two") << "twins" << none << QStringList{"read", "--device", "Tormel7"} << usage
                                              << none << "'Tormel7' matches 2 instruments";
    QTest::newRow("read, no access") << "one" << QStringList{"hidraw3:no-access"} << QStringList{"read"} << access << none
                                     << "no access: install the udev rule";
    // The list calls this instrument accessible and the refusal comes from the read, so the node
    // counts as touched. In the row above the list already says no access and no read is tried.
    // Both end with status 4.
    QTest::newRow("read, the link refuses access") << "one" << QStringList{"hidraw3:link-refuses"} << QStringList{"read"}
                                                   << access << h3 << "permission denied";
    QTest::newRow("read fails") << "one" << QStringList{"hidraw3:read-fails"} << QStringList{"read"} << failed << h3
                                << "read failed: no answer after 300 polls";
    // A frame does arrive, but it carries the command word of a write. It has to be refused as a
    // failed read, not decoded as an address.
    QTest::newRow("read, answer of another command") << "one" << QStringList{"hidraw3:wrong-answer"} << QStringList{"read"}
                                                     << failed << h3 << "the answer is not an address";

    QTest::newRow("write, verified") << "one" << none << QStringList{"write", "abc"} << ok << h3 << "";
    QTest::newRow("write by serial") << "three" << none << QStringList{"write", "--device", "A0042", "abc"} << ok << h4 << "";
    // The rig lists 152a:83f1, so the hex digits are compared without regard to case. The ZENOlite
    // is the one instrument in the rig with this pair, which makes it a valid choice for a write.
    QTest::newRow("write by VID:PID") << "three" << none << QStringList{"write", "--device", "152A:83F1", "abc"} << ok
                                      << h3 << "";
    // A pair shared by two instruments does not mean "both": writing to several takes --all.
    QTest::newRow("write by the VID:PID of two writes none")
        << "three" << none << QStringList{"write", "--device", "152a:83f0", "abc"} << usage << none
        << "'152a:83f0' matches 2 instruments";
    QTest::newRow("write, three and no --device") << "three" << none << QStringList{"write", "abc"} << usage << none
                                                  << "choose one with --device";
    QTest::newRow("write, none connected") << "none" << none << QStringList{"write", "--all", "abc"} << noInstrument
                                           << none << "no instrument connected";
    QTest::newRow("write, refused alignment writes nothing")
        << "three" << none << QStringList{"write", "--all", "--align", "right", "a", x24} << refused << none
        << "line 2: 24 characters, --align right allows at most 23";
    // The rig is empty, yet the status is 5 and not 3: lines are checked before instruments are
    // looked for. Ω has no place in Windows-1252, the encoding in which lines are stored.
    QTest::newRow("write, refused line checked before the instruments")
        << "none" << none << QStringList{"write", u"Ω"_s} << refused << none << "line 1, column 1: U+03A9";
    QTest::newRow("write, no access") << "one" << QStringList{"hidraw3:no-access"} << QStringList{"write", "abc"} << access
                                      << none << "no access: install the udev rule";
    QTest::newRow("write fails") << "one" << QStringList{"hidraw3:write-fails"} << QStringList{"write", "abc"} << failed
                                 << h3 << "write failed: the instrument answered FF FF";
    // The fake acknowledges this write and stores a wrong byte. Only the read-back can tell, hence
    // status 7 instead of 6.
    QTest::newRow("write, read-back differs") << "one" << QStringList{"hidraw3:garbles"} << QStringList{"write", "abc"}
                                              << unverified << h3 << "written, but the read-back differs on line 1";
    QTest::newRow("write, the mark of line 3 lost (the window would read the same)")
        << "one" << QStringList{"hidraw3:drops-mark-3"} << QStringList{"write", "--align", "center", "a", "b", "c"}
        << unverified << h3 << "read-back differs on line 3";
    // The fault that ends a plain read with status 6 gives 7 here, because the write itself was
    // accepted and only its check failed.
    QTest::newRow("write, read-back fails") << "one" << QStringList{"hidraw3:read-fails"} << QStringList{"write", "abc"}
                                            << unverified << h3 << "written, but the read-back failed";
    QTest::newRow("write, read-back of another command") << "one" << QStringList{"hidraw3:wrong-answer"}
                                                         << QStringList{"write", "abc"} << unverified << h3 << "read-back is not an address";
    QTest::newRow("write --all, all verified") << "three" << none << QStringList{"write", "--all", "abc"} << ok << all << "";
    // hidraw5 comes after the failure and must still be written, so all three nodes are expected
    // as touched.
    QTest::newRow("write --all, the middle one fails, the others are written")
        << "three" << QStringList{"hidraw4:write-fails"} << QStringList{"write", "--all", "abc"} << failed << all
        << "Tormel7 (Serial=A0042): write failed";
    // hidraw3 fails with 4 and hidraw5 with 7. The result is 4, the first in list order, neither
    // the last nor the highest. hidraw3 is not among the touched nodes, since without access no
    // transfer is tried.
    QTest::newRow("write --all, status of the first that failed")
        << "three" << QStringList{"hidraw3:no-access", "hidraw5:garbles"} << QStringList{"write", "--all", "abc"} << access
        << QStringList{"/dev/hidraw4", "/dev/hidraw5"} << "read-back differs";
    // The file is read before the instrument is touched, so a bad path costs no transfer.
    QTest::newRow("write, file missing") << "one" << none << QStringList{"write", "--file", "/nonexistent/h.txt"} << file
                                         << none << "cannot read /nonexistent/h.txt";
#ifdef Q_OS_UNIX
    // Reading /dev/zero would not come to an end, so a path that is not a regular file is refused
    // by its kind. The row is limited to Unix, where that device exists.
    QTest::newRow("write, file is a device") << "one" << none << QStringList{"write", "--file", "/dev/zero"} << file << none
                                             << "cannot read /dev/zero: not a regular file";
#endif
    // Here the order is the reverse of write --file: the instrument is read first and the save
    // fails afterwards, so the node is touched although the status is 8.
    QTest::newRow("read, output not writable") << "one" << none << QStringList{"read", "--output", "/nonexistent/h.txt"}
                                               << file << h3 << "cannot write /nonexistent/h.txt";
}

// Builds a new rig for each row, so faults and stored blocks do not carry over. An empty message
// is a strict check: any text at all on standard error fails the row.
void TestCliRunner::exitStatus()
{
    QFETCH(QString, rig);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    FakeLink link = makeRig(rig, faults);
    const Run r = run(link, args);
    QTEST(int(r.status), "status");
    QTEST(link.touched(), "touched");
    if (message.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// Tab-separated text, one instrument a line, and the fix once on standard
// error; JSON with the fix only where access is missing.
void TestCliRunner::listOutput()
{
    FakeLink link = makeRig(u"three"_s, {u"hidraw5:no-access"_s});
    const Run text = run(link, {"list"});
    QCOMPARE(text.out,
             u"ZENOlite K41 (Serial=0815)\t/dev/hidraw3\t152a:83f1\tok\n"
             "Tormel7 (Serial=A0042)\t/dev/hidraw4\t152a:83f0\tok\n"
             "Tormel7\t/dev/hidraw5\t152a:83f0\tno access\n"_s);
    // The fix can run over several lines, so it is not in the list.
    QCOMPARE(text.err, u"lydrano-address: no access to Tormel7\ninstall the udev rule, then plug the instrument in again\n"_s);

    const QJsonDocument json = QJsonDocument::fromJson(run(link, {"list", "--json"}).out.toUtf8());
    const QJsonArray instruments = json.object().value("instruments").toArray();
    QCOMPARE(instruments.size(), 3);
    // The comparison covers the whole object, so an extra key such as "fix" on an accessible
    // instrument fails it. The outer parentheses keep the preprocessor from taking the commas
    // inside the braces as separators of macro arguments.
    QCOMPARE(instruments[0].toObject(), (QJsonObject{{"name", "ZENOlite K41 (Serial=0815)"}, {"serial", "0815"},
                                                     {"node", "/dev/hidraw3"}, {"vid_pid", "152a:83f1"}, {"accessible", true}}));
    QCOMPARE(instruments[2].toObject(),
             (QJsonObject{{"name", "Tormel7"}, {"serial", ""}, {"node", "/dev/hidraw5"}, {"vid_pid", "152a:83f0"}, {"accessible", false},
                          {"fix", "install the udev rule, then plug the instrument in again"}}));
}

// The lines as stored, marks removed, decoded from Windows-1252.
void TestCliRunner::readOutput()
{
    FakeLink link = makeRig(u"one"_s);
    link.at(u"/dev/hidraw3"_s).stored = blockOf({"\x1E" "Gr\xFC\xDF" "e \x80", "\x1E" "  Lindenweg 27", "", "", "\x1E"});
    const Run text = run(link, {"read"});
    QCOMPARE(text.status, ExitStatus::Ok);
    QCOMPARE(text.out, u"instrument: ZENOlite K41 (Serial=0815)\nmark: center\n1: Grüße €\n2:   Lindenweg 27\n3: \n4: \n5: \n"_s);
    QCOMPARE(text.err, QString());

    const QJsonObject json = QJsonDocument::fromJson(run(link, {"read", "--json"}).out.toUtf8()).object();
    QCOMPARE(json, (QJsonObject{{"instrument", "ZENOlite K41 (Serial=0815)"},
                                {"node", "/dev/hidraw3"},
                                {"mark", "center"},
                                {"lines", QJsonArray{u"Grüße €"_s, "  Lindenweg 27", "", "", ""}}}));
}

void TestCliRunner::readMark_data()
{
    QTest::addColumn<QByteArray>("line1");
    QTest::addColumn<QByteArray>("line2");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("shown1");

    QTest::newRow("none") << "abc"_ba << "def"_ba << "none" << "abc";
    QTest::newRow("center") << "\x1E" "abc"_ba << "def"_ba << "center" << "abc";
    QTest::newRow("right") << "\x1F" "abc"_ba << "def"_ba << "right" << "abc";
    QTest::newRow("center then right reads as right") << "\x1E\x1F" "abc"_ba << ""_ba << "right" << "abc";
    QTest::newRow("right then center: the 1E stays a character") << "\x1F\x1E" "abc"_ba << ""_ba << "right"
                                                                 << "\x1E" "abc";
    QTest::newRow("a mark on line 2 only is no mark") << "abc"_ba << "\x1E" "def"_ba << "none" << "abc";
}

void TestCliRunner::readMark()
{
    QFETCH(QByteArray, line1);
    QFETCH(QByteArray, line2);
    FakeLink link = makeRig(u"one"_s);
    link.at(u"/dev/hidraw3"_s).stored = blockOf({line1.toStdString(), line2.toStdString(), "", "", ""});
    const QJsonObject json = QJsonDocument::fromJson(run(link, {"read", "--json"}).out.toUtf8()).object();
    QTEST(json.value("mark").toString(), "mark");
    QTEST(json.value("lines").toArray().at(0).toString(), "shown1");
}

// --align center on a ZENOlite and two Tormel7: the ZENOlite gets the mark,
// the others blanks; each is read back and reported as verified.
void TestCliRunner::writeAllAligned()
{
    FakeLink link = makeRig(u"three"_s);
    const Run r = run(link, {"write", "--all", "--align", "center", "Q V T GmbH", "  Lindenweg 27  "});
    QCOMPARE(r.status, ExitStatus::Ok);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\t/dev/hidraw3\tverified\n"
                    "Tormel7 (Serial=A0042)\t/dev/hidraw4\tverified\n"
                    "Tormel7\t/dev/hidraw5\tverified\n"_s);
    QCOMPARE(r.err, QString());

    const FakeInstrument& zeno = link.at(u"/dev/hidraw3"_s);
    QCOMPARE(slot(zeno, 0), u"\x1EQ V T GmbH"_s);
    // With a mark the instrument does the centring, so the blanks on both sides of the given text
    // are gone from the stored line.
    QCOMPARE(slot(zeno, 1), u"\x1ELindenweg 27"_s);
    // Five lines are written although two were given, and on the ZENOlite the blank ones carry the
    // mark as well.
    QCOMPARE(slot(zeno, 4), u"\x1E"_s);
    for (const char* node : {"/dev/hidraw4", "/dev/hidraw5"}) {
        const FakeInstrument& tormel = link.at(QString::fromLatin1(node));
        // "Q V T GmbH" has 10 characters, and in a line of 24 that leaves (24 - 10) / 2 = 7 blanks
        // in front. For "Lindenweg 27" below, 12 characters and 2 trailing blanks make 14, so (24
        // - 14) / 2 = 5; without the trailing blanks it would be 6.
        QCOMPARE(slot(tormel, 0), QString(7, u' ') + u"Q V T GmbH"_s);
        // Centred as the window centres: the two trailing blanks count, then go.
        QCOMPARE(slot(tormel, 1), QString(5, u' ') + u"Lindenweg 27"_s);
        QCOMPARE(slot(tormel, 2), QString());
        QCOMPARE(tormel.writes, 1);
        // The one read is the read-back that "verified" rests on.
        QCOMPARE(tormel.reads, 1);
    }
    // Reading the ZENOlite again closes the circle: the mark comes back as the word "center" and
    // is no longer in the line text.
    const QJsonObject back = QJsonDocument::fromJson(run(link, {"read", "--json", "--device", "0815"}).out.toUtf8()).object();
    QCOMPARE(back.value("mark").toString(), u"center"_s);
    QCOMPARE(back.value("lines").toArray().at(1).toString(), u"Lindenweg 27"_s);
}

// With --all a failing instrument does not stop the others; each gets its
// result line on standard output and the failure its message on standard error.
void TestCliRunner::writeAllReportsEach()
{
    // The first two instruments fail in different ways, with 7 for the read-back and 6 for the
    // write. The command ends with NotVerified because hidraw3 comes first in the list.
    FakeLink link = makeRig(u"three"_s, {u"hidraw3:garbles"_s, u"hidraw4:write-fails"_s});
    const Run r = run(link, {"write", "--all", "abc"});
    QCOMPARE(r.status, ExitStatus::NotVerified);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\t/dev/hidraw3\tnot verified\n"
                    "Tormel7 (Serial=A0042)\t/dev/hidraw4\tfailed\n"
                    "Tormel7\t/dev/hidraw5\tverified\n"_s);
    // A failed write leaves open what the instrument holds, so its message asks for a read. The
    // read-back message names the line that differs instead.
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41 (Serial=0815): written, but the read-back differs on line 1\n"
                    "lydrano-address: Tormel7 (Serial=A0042): write failed: the instrument answered FF FF; the "
                    "instrument may hold the new lines: read it to see\n"_s);
    QCOMPARE(slot(link.at(u"/dev/hidraw5"_s), 0), u"abc"_s);
}

// Faults of the form "waits-for=EVENT" hold back one write until another instrument has got
// somewhere, which makes the overlap repeatable. "write hidraw4" marks the start of a write and
// "written hidraw4" its end.
void TestCliRunner::writeAllAtOnce_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("workers");     // worker links at once; 0: none
    QTest::addColumn<QStringList>("before"); // "A < B": event A happened before event B
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // 130 in the row with the stop is the usual shell status for a program ended by Ctrl+C: 128
    // plus 2, the number of SIGINT.
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("touched");

    const QString zeno = u"ZENOlite K41 (Serial=0815)\t/dev/hidraw3\t"_s, tormel4 = u"Tormel7 (Serial=A0042)\t/dev/hidraw4\t"_s,
                  tormel5 = u"Tormel7\t/dev/hidraw5\t"_s;
    const QString allVerified = zeno + u"verified\n"_s + tormel4 + u"verified\n"_s + tormel5 + u"verified\n"_s;
    const QStringList all{"/dev/hidraw3", "/dev/hidraw4", "/dev/hidraw5"};

    // hidraw3 cannot finish until hidraw4 has started, so a runner that writes one after another
    // cannot produce this order.
    QTest::newRow("the second write starts before the first ended")
        << QStringList{"hidraw3:waits-for=write hidraw4"} << 8 << QStringList{"write hidraw4 < written hidraw3"}
        << allVerified << QString() << 0 << all;
    // hidraw5 ends first and is verified, yet it is printed last. Results have to be collected and
    // put out in list order, and the status 6 is that of hidraw3, not the 7 of hidraw4.
    QTest::newRow("the last ends first: list order and the first failure's status kept")
        << QStringList{"hidraw3:waits-for=written hidraw5", "hidraw3:write-fails", "hidraw4:waits-for=written hidraw5",
                       "hidraw4:garbles"}
        << 8 << QStringList{"written hidraw5 < written hidraw3", "written hidraw5 < written hidraw4"}
        << zeno + u"failed\n"_s + tormel4 + u"not verified\n"_s + tormel5 + u"verified\n"_s
        << u"lydrano-address: ZENOlite K41 (Serial=0815): write failed: the instrument answered FF FF; the instrument "
           "may hold the new lines: read it to see\n"
           "lydrano-address: Tormel7 (Serial=A0042): written, but the read-back differs on line 1\n"_s
        << 6 << all;
    // Two at once: the first is stopped after its data reports while the
    // second writes; that one ends its write, its read-back takes the stop,
    // and the third is not started.
    QTest::newRow("a stop in the middle: those under way end, the rest are named")
        << QStringList{"hidraw3:waits-for=write hidraw4", "hidraw3:raises-stop", "hidraw4:waits-for=stop"} << 2
        << QStringList{"write hidraw4 < written hidraw3", "stop < written hidraw4"}
        << zeno + u"stopped\n"_s + tormel4 + u"stopped\n"_s
        << u"lydrano-address: ZENOlite K41 (Serial=0815): write stopped by Ctrl+C before the instrument acknowledged "
           "it: it may hold the old lines or the new ones; read it to see\n"
           "lydrano-address: Tormel7 (Serial=A0042): written and acknowledged, but Ctrl+C stopped the read-back: not "
           "verified\n"
           "lydrano-address: not written: Tormel7\n"_s
        << 130 << QStringList{"/dev/hidraw3", "/dev/hidraw4"};
    // With no workers each write has to end before the next one starts, and the output is the same
    // as that of the parallel run.
    QTest::newRow("a link without workers: one after another")
        << QStringList{} << 0 << QStringList{"written hidraw3 < write hidraw4", "written hidraw4 < write hidraw5"}
        << allVerified << QString() << 0 << all;
}

// write --all on worker links: the fake's writes wait for each other's
// events, which only writes at once can give (one after another, each wait
// ends after 10 s and the order check fails).
void TestCliRunner::writeAllAtOnce()
{
    QFETCH(QStringList, faults);
    QFETCH(int, workers);
    QFETCH(QStringList, before);
    FakeLink link = makeRig(u"three"_s, faults);
    // Set before the run, since it decides how many writes the runner can have under way.
    link.workersAtOnce = size_t(workers);
    const Run r = run(link, {"write", "--all", "abc"});
    const QStringList events = link.events();
    for (const QString& pair : before) {
        // A pair is cut at " < ", so "write hidraw4 < written hidraw3" gives the two event names.
        // indexOf compares whole entries, so "write hidraw4" does not match "written hidraw4". An
        // absent event gives -1; the check below then fails for either side, because second must
        // be greater than a first that is at least 0.
        const qsizetype first = events.indexOf(pair.section(u" < "_s, 0, 0)), second = events.indexOf(pair.section(u" < "_s, 1));
        QVERIFY2(first >= 0 && second > first, qPrintable(pair + u" in: "_s + events.join(u", "_s)));
    }
    QTEST(r.out, "out");
    QTEST(r.err, "err");
    QTEST(int(r.status), "status");
    QTEST(link.touched(), "touched");
}

// Every refused line is named, with the rule, and no instrument is touched.
void TestCliRunner::refusedLinesAreNamed()
{
    FakeLink link = makeRig(u"one"_s);
    // A known header is stored beforehand, so that a write of any kind would show as a changed
    // block.
    link.at(u"/dev/hidraw3"_s).stored = blockOf(Centred);
    const QString x24(24, u'x');
    const Run r = run(link, {"write", "--align", "indented", x24, "ok", x24});
    QCOMPARE(r.status, ExitStatus::LineRefused);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, u"lydrano-address: line 1: 24 characters, --align indented allows at most 23\n"
                    "lydrano-address: line 3: 24 characters, --align indented allows at most 23\n"
                    "lydrano-address: nothing written\n"_s);
    QVERIFY(link.at(u"/dev/hidraw3"_s).stored == blockOf(Centred));
    // An unchanged block rules out a write; the empty list also rules out a read.
    QCOMPARE(link.touched(), QStringList());
}

// A header saved by a read and written into another instrument gives it the
// same lines.
void TestCliRunner::readToFileThenWriteIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"header.txt"_s);
    FakeLink link = makeRig(u"three"_s);
    link.at(u"/dev/hidraw3"_s).stored = blockOf(Centred);

    QCOMPARE(run(link, {"read", "--device", "0815", "--output", path}).status, ExitStatus::Ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "Q V T GmbH\nLindenweg 27\n31608 Tannwiesen\n\nwww.qvt.de\n"_ba);

    // Since the file carries no marks, the alignment has to be given again. The target is a
    // Tormel7, which gets it as blanks.
    const Run w = run(link, {"write", "--device", "A0042", "--align", "center", "--file", path});
    QCOMPARE(w.status, ExitStatus::Ok);
    const QJsonObject back = QJsonDocument::fromJson(run(link, {"read", "--json", "--device", "A0042"}).out.toUtf8()).object();
    QCOMPARE(back.value("lines").toArray().at(4).toString(), QString(7, u' ') + u"www.qvt.de"_s);
}

// Covers three things a piped text may bring: UTF-8 letters of two bytes (C3 BC is ü, C3 9F is ß),
// a CR LF line end whose CR must not reach the instrument, and a last line without a line end.
void TestCliRunner::fileFromStandardInput()
{
    FakeLink link = makeRig(u"one"_s);
    QBuffer in;
    in.setData("Gr\xC3\xBC\xC3\x9F" "e\r\nzwei"_ba);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(run(link, {"write", "--file", "-"}, &in).status, ExitStatus::Ok);
    QCOMPARE(slot(link.at(u"/dev/hidraw3"_s), 0), u"Grüße"_s);
    QCOMPARE(slot(link.at(u"/dev/hidraw3"_s), 1), u"zwei"_s);
}

// Standard input from /dev/zero: refused after a header's bound, not read
// to the end.
void TestCliRunner::standardInputIsBounded()
{
    FakeLink link = makeRig(u"one"_s);
    QBuffer in;
    // 64 KiB stands in for endless input: far more than a header needs, so the read position
    // afterwards shows where the runner stopped.
    in.setData(QByteArray(64 * 1024, '\0'));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const Run r = run(link, {"write", "--file", "-"}, &in);
    QCOMPARE(r.status, ExitStatus::FileError);
    QCOMPARE(r.err, u"lydrano-address: cannot read -: longer than a header can be\n"_s);
    // To know that input is longer than 4096 bytes, one more byte is enough. A position beyond
    // 4097 would mean that the runner goes on reading what it is going to refuse.
    QVERIFY2(in.pos() <= 4097, qPrintable(QString::number(in.pos())));
    QCOMPARE(link.touched(), QStringList());
}

// A file that can be read but holds too many lines ends with LineRefused, not FileError: the fault
// is in the text. The message gives both the path and the line, since the user did not type the
// lines on the command line.
void TestCliRunner::fileErrorsNameTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"six.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n2\n3\n4\n5\n6\n");
    // Closing writes out the buffered text; the runner opens the file by its path and would
    // otherwise find it empty.
    file.close();
    FakeLink link = makeRig(u"one"_s);
    const Run r = run(link, {"write", "--file", path});
    QCOMPARE(r.status, ExitStatus::LineRefused);
    QCOMPARE(r.err, u"lydrano-address: "_s + path + u": line 6: a header has five lines\n"_s);
    QCOMPARE(link.touched(), QStringList());
}

// read --output saves as the window's Save does: a line the file cannot
// hold is refused, a write that fails keeps the old file; the result lines
// are printed all the same.
void TestCliRunner::outputRefusedKeepsOldFile_data()
{
    QTest::addColumn<QByteArray>("line2"); // as the instrument stores it
    QTest::addColumn<int>("sizeLimit");    // bytes a file may grow to during the read; 0: none
    QTest::addColumn<ExitStatus>("status");
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::newRow("line break in a line") << "b\nc"_ba << 0 << ExitStatus::LineRefused
                                          << u"%1 not saved: line 2, column 2: control character U+000A"_s;
    QTest::newRow("another control character") << "b\x01"_ba << 0 << ExitStatus::LineRefused
                                                  << u"%1 not saved: line 2, column 2: control character U+0001"_s;
    // The header to save is "a", "b" and three empty lines with their line ends, 7 bytes in all,
    // so a limit of 4 stops the write partway. That is the case in which a file overwritten in
    // place would be left cut off.
    QTest::newRow("disk full") << "b"_ba << 4 << ExitStatus::FileError << u"cannot write %1: File too large"_s;
}

void TestCliRunner::outputRefusedKeepsOldFile()
{
    QFETCH(QByteArray, line2);
    QFETCH(int, sizeLimit);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"header.txt"_s);
    // Differs from the new header, so the last checks can tell an old file that was kept from one
    // that was replaced.
    const QByteArray old = "old\n\n\n\n\n"_ba;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    FakeLink link = makeRig(u"one"_s);
    link.at(u"/dev/hidraw3"_s).stored = blockOf({"a", line2.toStdString(), "", "", ""});
    Run r{};
    if (sizeLimit > 0) {
        // Where the process cannot limit the size of its files, the row is skipped instead of
        // passing without having tested anything.
        if (!FileSizeLimit::supported)
            QSKIP("no limit on the size of a file a process writes on this platform (a full disk)");
        // The limit lives in this block, so it covers the run but not the checks that follow.
        FileSizeLimit limit{sizeLimit};
        QVERIFY(limit.active());
        r = run(link, {"read", "--output", path});
    } else {
        r = run(link, {"read", "--output", path});
    }
    QTEST(r.status, "status");
    QCOMPARE(r.err, u"lydrano-address: "_s + message.arg(path) + u"\n"_s);
    // The instrument was read before the save failed, so its lines are still printed and the user
    // does not lose them.
    QVERIFY2(r.out.startsWith(u"instrument: ZENOlite K41 (Serial=0815)\n"_s), qPrintable(r.out));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // Also catches a temporary file left beside the target by a save that was given up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"header.txt"_s});
}

// --output - puts the header file on standard output in place of the
// result lines, and makes no file named "-".
void TestCliRunner::outputToStandardOutput_data()
{
    QTest::addColumn<QByteArray>("line2"); // as the instrument stores it
    QTest::addColumn<ExitStatus>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("the header file") << "Gr\xFC\xDF" "e \x80"_ba << ExitStatus::Ok << u"Q V T GmbH\nGrüße €\n\n\n\n"_s
                                     << QString();
    QTest::newRow("a line it cannot hold") << "b\nc"_ba << ExitStatus::LineRefused << QString()
                                           << u"lydrano-address: header not written to standard output: line 2, column 2: "
                                              "control character U+000A\n"_s;
}

void TestCliRunner::outputToStandardOutput()
{
    QFETCH(QByteArray, line2);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The runner works in the temporary directory, where a file named "-" would show up in the
    // final check. The guard restores the old directory on each way out, a failed check included.
    // It is declared after dir and so runs before dir is removed, which matters where the current
    // directory cannot be deleted.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    FakeLink link = makeRig(u"one"_s);
    link.at(u"/dev/hidraw3"_s).stored = blockOf({"\x1E" "Q V T GmbH", line2.toStdString(), "", "", ""});
    const Run r = run(link, {"read", "--output", "-"});
    QTEST(r.status, "status");
    QTEST(r.out, "out");
    QTEST(r.err, "err");
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Help and version on standard output, status 0, no instrument asked.
void TestCliRunner::helpAndVersion()
{
    FakeLink link = makeRig(u"one"_s);
    const Run help = run(link, {"help"});
    QCOMPARE(help.status, ExitStatus::Ok);
    QVERIFY(help.out.startsWith(u"Usage: lydrano-address COMMAND"_s));
    QVERIFY(help.out.contains(u"  7  written, but the read-back failed or differs\n"_s));
    QCOMPARE(help.err, QString());
    // The command and the option must give the same text; the same holds below for "write --help"
    // and "help write".
    QCOMPARE(run(link, {"--help"}).out, help.out);
    const Run write = run(link, {"write", "--help"});
    QCOMPARE(write.status, ExitStatus::Ok);
    QVERIFY2(write.out.startsWith(u"Usage: lydrano-address write [--device SEL | --all]"_s), qPrintable(write.out));
    QCOMPARE(run(link, {"help", "write"}).out, write.out);
    const Run unknown = run(link, {"help", "frobnicate"});
    QCOMPARE(unknown.status, ExitStatus::Usage);
    QCOMPARE(unknown.out, QString());
    const Run version = run(link, {"--version"});
    // The version is spelled out, so a new version number has to be entered here too.
    QCOMPARE(version.out, u"lydrano-address 1.02\n"_s);
    // Checked once at the end, so it covers all the runs above.
    QCOMPARE(link.touched(), QStringList());
}

// A command's help names exactly the options the command takes: each option
// of the whole help is tried on the command line of that command (with no
// instrument connected, so that nothing is read, written or saved).
void TestCliRunner::commandHelpListsItsOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("list") << "list";
    QTest::newRow("read") << "read";
    QTest::newRow("write") << "write";
}

void TestCliRunner::commandHelpListsItsOptions()
{
    QFETCH(QString, command);
    FakeLink link = makeRig(u"none"_s);
    // Finds long options only: two dashes and at least one small letter. Short forms such as -q
    // and a lone -- are not collected, and a name with a digit or a second dash would be cut
    // short.
    const QRegularExpression longOption(u"--[a-z]+"_s);
    QSet<QString> all, shown;
    for (const QRegularExpressionMatch& m : longOption.globalMatch(run(link, {"help"}).out))
        all.insert(m.captured());
    for (const QRegularExpressionMatch& m : longOption.globalMatch(run(link, {"help", command}).out))
        shown.insert(m.captured());
    // Guards the loop below: if the help text changed so that nothing matched, there would be
    // nothing to try and the test would pass unnoticed.
    QVERIFY2(all.contains(u"--quiet"_s) && all.contains(u"--device"_s), qPrintable(QStringList(all.values()).join(u' ')));
    for (const QString& option : all) {
        // Each command accepts these two, whatever its own options are. That a command's help
        // names --help is checked after the loop.
        if (option == u"--help" || option == u"--version")
            continue;
        // The added =x suits both kinds of option, because only "takes no option" counts as a
        // refusal. "list --device=x" gets that message, so --device must not be in the help of
        // list; "list --json=x" gets "takes no value", which shows that list knows --json.
        const Run r = run(link, {command, option + u"=x"_s});
        const bool taken = !r.err.contains(u"takes no option"_s);
        QVERIFY2(taken == shown.contains(option), qPrintable(command + u' ' + option + u": "_s + r.err));
    }
    QVERIFY(shown.contains(u"--help"_s));
}

// -q: standard output stays empty; the status and the messages on standard
// error are those without it.
void TestCliRunner::quietLeavesOutResults_data()
{
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("args"); // without -q
    QTest::newRow("list") << "three" << QStringList{} << QStringList{"list"};
    QTest::newRow("list, one without access") << "three" << QStringList{"hidraw5:no-access"} << QStringList{"list"};
    QTest::newRow("list, none connected") << "none" << QStringList{} << QStringList{"list"};
    QTest::newRow("read") << "one" << QStringList{} << QStringList{"read"};
    QTest::newRow("read fails") << "one" << QStringList{"hidraw3:read-fails"} << QStringList{"read"};
    QTest::newRow("write, verified") << "one" << QStringList{} << QStringList{"write", "abc"};
    QTest::newRow("write --all, one fails") << "three" << QStringList{"hidraw4:write-fails"}
                                            << QStringList{"write", "--all", "abc"};
    QTest::newRow("write, several and none chosen") << "three" << QStringList{} << QStringList{"write", "abc"};
}

// Runs the same command on two equal rigs, once without -q and once with it. Two links are needed
// because a run changes the one it uses, and the second run would otherwise start from the blocks
// and counts of the first.
void TestCliRunner::quietLeavesOutResults()
{
    QFETCH(QString, rig);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, args);
    FakeLink loud = makeRig(rig, faults);
    const Run without = run(loud, args);
    FakeLink quiet = makeRig(rig, faults);
    // -q goes to the end, after any lines, which is allowed since options may follow them.
    const Run with = run(quiet, QStringList(args) << u"-q"_s);
    QCOMPARE(with.out, QString());
    QCOMPARE(with.status, without.status);
    QCOMPARE(with.err, without.err);
    // Silence must not save work: the instruments touched are the same with -q as without it.
    QCOMPARE(quiet.touched(), loud.touched());
}

// write --json: one object per instrument tried, in list order, with its
// result, status and message; the messages still on standard error. A write
// refused before any instrument gives an empty list.
void TestCliRunner::writeJson()
{
    FakeLink link = makeRig(u"three"_s, {u"hidraw4:write-fails"_s, u"hidraw5:no-access"_s});
    const Run r = run(link, {"write", "--all", "--json", "abc"});
    // hidraw4 fails with 6 and hidraw5 with 4; the earlier one in the list gives the status of the
    // command, while each object keeps its own.
    QCOMPARE(r.status, ExitStatus::TransferFailed);
    const QJsonArray results = QJsonDocument::fromJson(r.out.toUtf8()).object().value("results").toArray();
    QCOMPARE(results.size(), 3);
    // A verified write has no "message" key at all, and the whole-object comparison would fail if
    // an empty one were added.
    QCOMPARE(results[0].toObject(), (QJsonObject{{"instrument", "ZENOlite K41 (Serial=0815)"}, {"node", "/dev/hidraw3"},
                                                 {"vid_pid", "152a:83f1"}, {"result", "verified"}, {"status", 0}}));
    QCOMPARE(results[1].toObject(),
             (QJsonObject{{"instrument", "Tormel7 (Serial=A0042)"}, {"node", "/dev/hidraw4"}, {"vid_pid", "152a:83f0"},
                          {"result", "failed"}, {"status", 6},
                          {"message", "write failed: the instrument answered FF FF; the instrument may hold the new "
                                      "lines: read it to see"}}));
    QCOMPARE(results[2].toObject().value("result").toString(), u"no access"_s);
    QCOMPARE(results[2].toObject().value("status").toInt(), 4);
    QVERIFY2(r.err.contains(u"lydrano-address: Tormel7 (Serial=A0042): write failed"_s), qPrintable(r.err));

    // Three instruments are connected and none is chosen, but the 24 characters under --align
    // right are refused first, so the status is that of the line.
    const Run refused = run(link, {"write", "--json", "--align", "right", QString(24, u'x')});
    QCOMPARE(refused.status, ExitStatus::LineRefused);
    // Even then the output is a complete JSON document, so a script can parse it without looking
    // at the status first.
    QCOMPARE(QJsonDocument::fromJson(refused.out.toUtf8()).object(), (QJsonObject{{"results", QJsonArray{}}}));
    // Still 1 from the first run: the refused command did not write again.
    QCOMPARE(link.at(u"/dev/hidraw3"_s).writes, 1);
}

// Goes through the places where text from an instrument or from the user reaches a stream: result
// lines, stored lines, error prefixes, the list of choices and the quoted --device value.
void TestCliRunner::controlCharactersEscaped_data()
{
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // part of standard output; empty: not looked at
    QTest::addColumn<QString>("err"); // part of standard error; empty: not looked at

    const QStringList none;
    const QString h = HostileShown;
    QTest::newRow("list line") << "one" << none << QStringList{"list"} << h + "\t/dev/hidraw3\t152a:83f1\tok\n" << "";
    QTest::newRow("list, no access") << "one" << QStringList{"hidraw3:no-access"} << QStringList{"list"} << ""
                                     << "no access to " + h + "\n";
    // The stored line is Hostile without its first 8 characters, the word "ZENOlite", so the
    // printed line starts with the escaped 1B. Since that byte is not a mark, the mark is "none".
    QTest::newRow("read, instrument and stored line")
        << "one" << none << QStringList{"read"} << "instrument: " + h + "\nmark: none\n1: \\e[2J\\e]0;owned\\x07\n" << "";
    QTest::newRow("read fails") << "one" << QStringList{"hidraw3:read-fails"} << QStringList{"read"} << ""
                                << h + ": read failed";
    QTest::newRow("read, no access") << "one" << QStringList{"hidraw3:no-access"} << QStringList{"read"} << ""
                                     << h + ": no access";
    QTest::newRow("read, several and no --device") << "three" << none << QStringList{"read"} << ""
                                                   << "(" + h + " at /dev/hidraw3, ";
    // The selector comes from the command line, not from an instrument, and is quoted in the
    // message, so it needs the same escaping.
    QTest::newRow("--device not found") << "one" << none << QStringList{"read", "--device", "x\x1b[2J"} << ""
                                        << "no instrument 'x\\e[2J'";
    // U+009B is a single character that terminals may take for the pair ESC [, so escaping only
    // what lies below 0x20 would let it through. Matching still uses the raw value: both twins
    // carry this very name.
    QTest::newRow("--device shared by two") << "twins" << none << QStringList{"read", "--device", u"Tormel7\u009b"_s} << ""
                                            << "'Tormel7\\x9b' matches";
    QTest::newRow("write result line") << "one" << none << QStringList{"write", "abc"} << h + "\t/dev/hidraw3\tverified\n"
                                       << "";
    QTest::newRow("write fails") << "one" << QStringList{"hidraw3:write-fails"} << QStringList{"write", "abc"}
                                 << h + "\t/dev/hidraw3\tfailed\n" << h + ": write failed";
}

// A name and a stored line with control characters, and --device values
// with them: in text they are escaped wherever they are shown, and nothing
// that a terminal takes as a command reaches either stream.
void TestCliRunner::controlCharactersEscaped()
{
    QFETCH(QString, rig);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    FakeLink link = makeRig(rig, faults);
    link.instruments.front().entry.name = Hostile;
    // The row needs two instruments with one name, so that the message about several matches
    // quotes the selector.
    if (rig == u"twins")
        link.instruments.back().entry.name = link.instruments.front().entry.name = u"Tormel7\u009b"_s;
    link.instruments.front().stored = blockOf({Hostile.mid(8).toStdString(), "", "", "", ""});
    const Run r = run(link, args);
    // An empty expectation is contained in any text, so a row that leaves one stream open passes
    // here; the character check below still covers both streams.
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    for (const QString& stream : {r.out, r.err}) {
        for (const QChar c : stream) {
            // Covers the characters below 0x20, then 0x7F and the range up to 0x9F. Line feed and
            // tab are allowed because the output itself uses them to end lines and to separate
            // columns. The failure text is percent-encoded, so that a failing test does not send
            // the raw characters to the terminal.
            const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
            QVERIFY2(!control || c == u'\n' || c == u'\t', qPrintable(stream.toUtf8().toPercentEncoding()));
        }
    }
}

// JSON escapes control characters itself: the names and lines stand in it
// as they are.
void TestCliRunner::jsonKeepsControlCharacters()
{
    FakeLink link = makeRig(u"one"_s);
    link.instruments.front().entry.name = Hostile;
    link.instruments.front().stored = blockOf({Hostile.mid(8).toStdString(), "", "", "", ""});
    const Run list = run(link, {"list", "--json"});
    // JSON does not allow a raw control character inside a string, so the writer turns 0x1B into
    // an escape. The output is therefore harmless to look at, and parsing it gives back the exact
    // name, not the form in HostileShown.
    QVERIFY(!list.out.contains(u'\x1b'));
    const QJsonArray instruments = QJsonDocument::fromJson(list.out.toUtf8()).object().value("instruments").toArray();
    QCOMPARE(instruments.at(0).toObject().value("name").toString(), Hostile);
    const QJsonObject read = QJsonDocument::fromJson(run(link, {"read", "--json"}).out.toUtf8()).object();
    QCOMPARE(read.value("instrument").toString(), Hostile);
    // The stored line comes back unchanged too. If the runner applied its text escaping before the
    // JSON writer, backslashes would appear here as part of the data.
    QCOMPARE(read.value("lines").toArray().at(0).toString(), Hostile.mid(8));
    const Run write = run(link, {"write", "--json", "abc"});
    QVERIFY(!write.out.contains(u'\x1b'));
    const QJsonArray results = QJsonDocument::fromJson(write.out.toUtf8()).object().value("results").toArray();
    QCOMPARE(results.at(0).toObject().value("instrument").toString(), Hostile);
}

// No QCoreApplication is created, so the runner and the fake link have to work without one. The
// .moc file follows because the test class with Q_OBJECT is defined in this .cpp.
QTEST_APPLESS_MAIN(TestCliRunner)
#include "tst_clirunner.moc"
