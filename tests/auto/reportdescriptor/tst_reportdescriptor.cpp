// The report descriptor summary: output report length (largest output report,
// report ID byte always counted) and whether reports carry IDs, for well-formed
// descriptors, the global-state items that change the sums, and input that is
// malformed or cut short (which gives 0 without reading past the end).

#include "hid/platform/ReportDescriptor.h"

#include <QTest>

#include <initializer_list>
#include <vector>

using lydrano::platform::parseReportDescriptor;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Application collection of a vendor page around `body`:
//   06 00 FF  09 01  A1 01  <body>  C0
Bytes vendorCollection(const Bytes& body)
{
    return cat({{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}, body, {0xC0}});
}

// Report Size 8, Report Count n, then a main item (0x81 Input, 0x91 Output, 0xB1 Feature):
//   75 08  95 n  91 02
Bytes bytesField(uint8_t count, uint8_t mainPrefix = 0x91)
{
    return {0x75, 0x08, 0x95, count, mainPrefix, 0x02};
}

Bytes reportId(uint8_t id) { return {0x85, id}; }

// The usual vendor device: 64 bytes in, 64 bytes out, no report IDs.
const Bytes vendor64 = vendorCollection(cat({bytesField(64, 0x81), bytesField(64)}));

} // namespace

class TestReportDescriptor : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
};

void TestReportDescriptor::summary_data()
{
    QTest::addColumn<Bytes>("descriptor");
    QTest::addColumn<int>("outputLength");
    QTest::addColumn<bool>("usesReportIds");
    QTest::addColumn<bool>("valid");

    // Well-formed
    QTest::newRow("64-byte output without IDs gives 65") << vendor64 << 65 << false << true;
    QTest::newRow("8-byte output gives 9") << vendorCollection(bytesField(8)) << 9 << false << true;
    QTest::newRow("two output IDs: the larger plus ID byte")
        << vendorCollection(cat({reportId(1), bytesField(32), reportId(2), bytesField(63), reportId(3),
                                 bytesField(100, 0x81)}))
        << 64 << true << true;
    // 75 08 95 03 91 02  75 10 95 02 91 02: 3 + 4 bytes in one report
    QTest::newRow("items of one report add up")
        << vendorCollection({0x75, 0x08, 0x95, 0x03, 0x91, 0x02, 0x75, 0x10, 0x95, 0x02, 0x91, 0x02}) << 8 << false
        << true;
    // 75 01 95 0C 91 02: 12 bits -> 2 bytes
    QTest::newRow("bits round up to bytes per report")
        << vendorCollection({0x75, 0x01, 0x95, 0x0C, 0x91, 0x02}) << 3 << false << true;
    // 75 01 95 04 91 02  91 03: 4 + 4 bits = 1 byte, not 2
    QTest::newRow("rounding is per report, not per item")
        << vendorCollection({0x75, 0x01, 0x95, 0x04, 0x91, 0x02, 0x91, 0x03}) << 2 << false << true;
    // 75 08 97 40 00 00 00 91 02: a count in four data bytes
    QTest::newRow("four-byte item data")
        << vendorCollection({0x75, 0x08, 0x97, 0x40, 0x00, 0x00, 0x00, 0x91, 0x02}) << 65 << false << true;
    QTest::newRow("input only gives 0") << vendorCollection(bytesField(64, 0x81)) << 0 << false << true;
    QTest::newRow("feature only gives 0") << vendorCollection(bytesField(64, 0xB1)) << 0 << false << true;
    QTest::newRow("IDs on input reports only")
        << vendorCollection(cat({reportId(7), bytesField(8, 0x81)})) << 0 << true << true;
    // 75 08 95 00 91 02: an output item of no bits declares no output data
    QTest::newRow("zero-count output gives 0")
        << vendorCollection({0x75, 0x08, 0x95, 0x00, 0x91, 0x02}) << 0 << false << true;
    // FE 02 10 AA BB: long item, 2 data bytes, skipped
    QTest::newRow("long item is skipped") << cat({{0xFE, 0x02, 0x10, 0xAA, 0xBB}, vendor64}) << 65 << false << true;

    // Push/Pop: A4 saves the global state, B4 restores it
    // 75 08 95 40 A4 75 01 95 01 B4 91 02: the output uses 8 x 64 again
    QTest::newRow("pop restores size and count")
        << vendorCollection({0x75, 0x08, 0x95, 0x40, 0xA4, 0x75, 0x01, 0x95, 0x01, 0xB4, 0x91, 0x02}) << 65 << false
        << true;
    // ID 1: 10 bytes; push; ID 2: 6 bytes; pop (ID 1 again): 6 bytes -> ID 1 has 16
    QTest::newRow("pop restores the report ID")
        << vendorCollection(cat({reportId(1), bytesField(10), {0xA4}, reportId(2), bytesField(6), {0xB4},
                                 bytesField(6)}))
        << 17 << true << true;

    // Malformed or cut short: 0
    QTest::newRow("empty") << Bytes{} << 0 << false << false;
    QTest::newRow("garbage") << Bytes{0xFF, 0xFF, 0xFF, 0xFF} << 0 << false << false;
    QTest::newRow("reserved main item tag") << vendorCollection({0xF1, 0x00}) << 0 << false << false;
    QTest::newRow("truncated inside item data") << Bytes(vendor64.begin(), vendor64.begin() + 16) << 0 << false
                                                << false;
    QTest::newRow("truncated after an item, collection open")
        << Bytes(vendor64.begin(), vendor64.end() - 1) << 0 << false << false;
    QTest::newRow("long item running past the end") << Bytes{0xFE, 0x10, 0x10, 0x00} << 0 << false << false;
    QTest::newRow("long item header cut short") << Bytes{0xFE, 0x10} << 0 << false << false;
    QTest::newRow("end collection without collection") << cat({bytesField(8), {0xC0}}) << 0 << false << false;
    QTest::newRow("pop without push") << vendorCollection(cat({{0xB4}, bytesField(8)})) << 0 << false << false;
    QTest::newRow("report ID 0 is reserved") << vendorCollection(cat({reportId(0), bytesField(8)})) << 0 << false
                                             << false;
    // 77 FF FF FF FF 97 FF FF FF FF 91 02: 2^64 bits would overflow a naive sum
    QTest::newRow("absurd report size")
        << vendorCollection({0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x91, 0x02}) << 0 << false
        << false;
}

void TestReportDescriptor::summary()
{
    QFETCH(Bytes, descriptor);
    QFETCH(int, outputLength);
    QFETCH(bool, usesReportIds);
    QFETCH(bool, valid);

    const auto summary = parseReportDescriptor(descriptor);
    QCOMPARE(summary.outputReportLength, outputLength);
    QCOMPARE(summary.usesReportIds, usesReportIds);
    QCOMPARE(summary.valid, valid);
}

QTEST_APPLESS_MAIN(TestReportDescriptor)
#include "tst_reportdescriptor.moc"
