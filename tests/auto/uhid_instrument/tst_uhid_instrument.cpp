// The uhid emulator's pure parts: its command line (also used by the "set"
// control command), the hex text of its log and commands, and its report
// descriptor read back by the program's own descriptor parser.

#include "EmulatorOptions.h"
#include "HexText.h"
#include "InstrumentReports.h"

#include "ReportDescriptor.h"

#include <QTest>

using namespace uhidinstrument;

namespace {

// The arguments as the program gets them (string views into storage).
struct Args {
    std::vector<std::string> storage;
    std::vector<std::string_view> views;
    explicit Args(const QStringList& list)
    {
        for (const QString& s : list)
            storage.push_back(s.toStdString());
        views.assign(storage.begin(), storage.end());
    }
};

QByteArray toBytes(const std::vector<uint8_t>& v)
{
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
};

void TestUhidInstrument::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("busyPolls");
    QTest::addColumn<int>("busyAt");
    QTest::addColumn<int>("echo"); // -1: not set
    QTest::addColumn<QByteArray>("block");

    QTest::newRow("defaults: 152a:83f0, no strings, no faults")
        << QStringList{} << 0x152A << 0x83F0 << "" << 0 << -1 << -1 << QByteArray();
    QTest::newRow("ids in hex, with and without 0x")
        << QStringList{"--vid", "0x045B", "--pid", "2000"} << 0x045B << 0x2000 << "" << 0 << -1 << -1
        << QByteArray();
    QTest::newRow("product with blanks and umlaut")
        << QStringList{"--product", QString::fromUtf8("ZENOlite Gerät")} << 0x152A << 0x83F0
        << QString::fromUtf8("ZENOlite Gerät") << 0 << -1 << -1 << QByteArray();
    QTest::newRow("busy after report 2, FF FF echo")
        << QStringList{"--busy-polls", "300", "--busy-at", "2", "--echo", "ffff"} << 0x152A << 0x83F0 << ""
        << 300 << 2 << 0xFFFF << QByteArray();
    QTest::newRow("busy after every report, the later option wins")
        << QStringList{"--busy-at", "3", "--busy-at", "every", "--busy-polls", "1"} << 0x152A << 0x83F0 << ""
        << 1 << -1 << -1 << QByteArray();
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

    const Args a(args);
    std::string error;
    const auto o = parseOptions(a.views, &error);
    QVERIFY2(o, error.c_str());
    QCOMPARE(int(o->vendorId), vid);
    QCOMPARE(int(o->productId), pid);
    QCOMPARE(QString::fromStdString(o->product), product);
    QCOMPARE(o->faults.busyPolls, busyPolls);
    QCOMPARE(o->faults.busyAt, busyAt);
    QCOMPARE(o->faults.echo ? int(*o->faults.echo) : -1, echo);
    QCOMPARE(toBytes(o->block), block);
    QCOMPARE(o->outputBytes, 64);
}

void TestUhidInstrument::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option") << QStringList{"--busy"} << "unknown option --busy";
    QTest::newRow("value missing at the end") << QStringList{"--pid"} << "--pid needs a value";
    QTest::newRow("not hex") << QStringList{"--pid", "83g0"} << "bad value for --pid: 83g0";
    QTest::newRow("more than 16 bits") << QStringList{"--vid", "1152a"} << "bad value for --vid: 1152a";
    QTest::newRow("negative count") << QStringList{"--busy-polls", "-1"} << "bad value for --busy-polls: -1";
    QTest::newRow("count byte above 255") << QStringList{"--count-byte", "256"} << "bad value for --count-byte: 256";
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
    QVERIFY(!parseOptions(a.views, &said));
    QCOMPARE(QString::fromStdString(said), error);
}

void TestUhidInstrument::setCommandIsAllOrNothing()
{
    // "set --busy-polls 5 --echo 0g": the second word is bad, so nothing changes.
    EmulatorOptions o;
    std::string error;
    const auto words = splitWords("  --busy-polls 5\t--echo 0g ");
    QCOMPARE(words.size(), size_t(4));
    QVERIFY(!applyOptions(o, words, &error));
    QCOMPARE(o.faults.busyPolls, 0);
    QVERIFY(!o.faults.echo);

    QVERIFY(applyOptions(o, splitWords("--busy-polls 5 --fail-gets"), &error));
    QCOMPARE(o.faults.busyPolls, 5);
    QVERIFY(o.faults.failGets);
}

void TestUhidInstrument::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("a data report head") << "0001200000003f1d" << true << QByteArray::fromHex("0001200000003f1d");
    QTest::newRow("upper case, blanks between bytes") << "00 FF\tA5" << true << QByteArray::fromHex("00ffa5");
    QTest::newRow("blank inside a byte") << "0 0" << false << QByteArray();
    QTest::newRow("odd digit count") << "001" << false << QByteArray();
    QTest::newRow("not a digit") << "0x01" << false << QByteArray();
}

void TestUhidInstrument::hexText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto parsed = fromHex(text.toStdString());
    QCOMPARE(bool(parsed), valid);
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
    QTest::newRow("300 bytes: two-byte Report Count") << 300;
}

void TestUhidInstrument::descriptorAsTheProgramReadsIt()
{
    QFETCH(int, outputBytes);
    const auto rd = instrumentReportDescriptor(InputReportBytes, outputBytes);
    const auto summary = hidplatform::parseReportDescriptor(rd);
    QVERIFY(summary.valid);
    QVERIFY(!summary.usesReportIds);
    QCOMPARE(summary.outputReportLength, outputBytes + 1);
}

void TestUhidInstrument::counterReport()
{
    // 00 00 02 02, then the counter high byte first, zeros to 64 bytes.
    const auto r = uhidinstrument::counterReport(258);
    QByteArray expected(64, '\0');
    expected.replace(0, 8, QByteArray::fromHex("0000020200000102"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.data()), 64).toHex(' '), expected.toHex(' '));
}

QTEST_GUILESS_MAIN(TestUhidInstrument)
#include "tst_uhid_instrument.moc"
