// Device display names and the payload append of unsolicited reports, as
// tables of cases.

#include "hid/link/DeviceDisplayName.h"
#include "hid/protocol/Reports.h"

#include <QTest>

#include <vector>

using Bytes = std::vector<uint8_t>;
// The macro gives the vector a meta type, which addColumn<Bytes>() and QFETCH use to store and
// fetch table cells. It has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(Bytes)

class TestRegistryBytes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: it runs the one ending in _data to fill the table, then the
    // other once per row. Rename both together, or the test loses its rows.
    void displayName_data();
    void displayName();
    void appendPayload_data();
    void appendPayload();
};

void TestRegistryBytes::displayName_data()
{
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");

    QTest::newRow("product text") << 0x152A << 0x83F0 << "Tormel7" << "" << "Tormel7";
    QTest::newRow("product text kept with its blanks and case")
        << 0x152A << 0x83F0 << " ZENOlite  2 " << "" << " ZENOlite  2 ";
    QTest::newRow("no product: IDs upper-case, four digits")
        << 0x045B << 0x2000 << "" << "" << "Device VID=045B PID=2000";
    QTest::newRow("no product: small IDs zero-padded")
        << 0x000A << 0x00BC << "" << "" << "Device VID=000A PID=00BC";
    QTest::newRow("no product: hex letters upper-case")
        << 0xABCD << 0xEF01 << "" << "" << "Device VID=ABCD PID=EF01";
    QTest::newRow("product and serial") << 0x152A << 0x83F3 << "Tormel7" << "A0042" << "Tormel7 (Serial=A0042)";
    QTest::newRow("no product, with serial")
        << 0x045B << 0x2000 << "" << "12" << "Device VID=045B PID=2000 (Serial=12)";
    // Text inserted by one QString::arg() call is searched again by the next, so a serial of %1%2
    // could be taken for placeholders. The row pins that it comes out unchanged.
    QTest::newRow("serial with a percent sign stays literal")
        << 0x152A << 0x83F0 << "Tormel7" << "%1%2" << "Tormel7 (Serial=%1%2)";
    QTest::newRow("code page: umlaut kept") << 0x152A << 0x83F0 << "Messgerät" << "" << "Messgerät";
    QTest::newRow("code page: character outside it becomes ?")
        << 0x152A << 0x83F0 << "Ω-Meter" << "Nr.Ω" << "?-Meter (Serial=Nr.?)";
}

void TestRegistryBytes::displayName()
{
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QCOMPARE(lydrano::link::deviceDisplayName(uint16_t(vendorId), uint16_t(productId), product, serial), name);
}

// Byte 3 of data counts 16-bit words and the payload starts at byte 4. In the first row a count of
// 2 means 4 bytes, so pos goes from 2 to 6 and the trailing 0x11 is left out.
void TestRegistryBytes::appendPayload_data()
{
    QTest::addColumn<Bytes>("data");      // the report after its ID byte
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("newPos");
    QTest::addColumn<Bytes>("buffer");    // the whole buffer afterwards (0xEE = untouched)

    const uint8_t E = 0xEE;
    QTest::newRow("two words appended at pos")
        << Bytes{0x01, 0x20, 0x00, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x11} << 8 << 2 << 6
        << Bytes{E, E, 0xAA, 0xBB, 0xCC, 0xDD, E, E};
    QTest::newRow("zero words append nothing")
        << Bytes{0x01, 0x20, 0x00, 0x00, 0xAA, 0xBB} << 4 << 1 << 1 << Bytes{E, E, E, E};
    // Five words claim 10 bytes but only 3 follow the count, so 3 are copied. The append works in
    // bytes and may end in the middle of a word.
    QTest::newRow("count claims more than delivered: what is there")
        << Bytes{0x01, 0x20, 0x00, 0x05, 0xAA, 0xBB, 0xCC} << 8 << 0 << 3
        << Bytes{0xAA, 0xBB, 0xCC, E, E, E, E, E};
    QTest::newRow("count without payload bytes")
        << Bytes{0x01, 0x20, 0x00, 0xFF} << 4 << 0 << 0 << Bytes{E, E, E, E};
    QTest::newRow("shorter than the count byte") << Bytes{0x01, 0x20, 0x00} << 4 << 0 << 0 << Bytes{E, E, E, E};
    QTest::newRow("empty report") << Bytes{} << 4 << 0 << 0 << Bytes{E, E, E, E};
    // From pos 3 a 6-byte buffer has room for 3 of the 4 payload bytes: 0xDD is dropped and pos
    // ends at 6, the buffer size.
    QTest::newRow("end of buffer reached: what fits, pos stops at the end")
        << Bytes{0x01, 0x20, 0x00, 0x02, 0xAA, 0xBB, 0xCC, 0xDD} << 6 << 3 << 6
        << Bytes{E, E, E, 0xAA, 0xBB, 0xCC};
    QTest::newRow("buffer already full") << Bytes{0x01, 0x20, 0x00, 0x01, 0xAA, 0xBB} << 4 << 4 << 4
                                         << Bytes{E, E, E, E};
}

void TestRegistryBytes::appendPayload()
{
    QFETCH(Bytes, data);
    QFETCH(int, bufferSize);
    QFETCH(int, pos);
    QFETCH(int, newPos);
    QFETCH(Bytes, buffer);

    // Pre-filling with 0xEE lets the comparison of the whole buffer catch a write before pos or
    // after the new pos, not just wrong payload bytes.
    Bytes actual(size_t(bufferSize), 0xEE);
    QCOMPARE(lydrano::protocol::appendReportPayload(data, actual, pos), newPos);
    QCOMPARE(actual, buffer);
}

QTEST_GUILESS_MAIN(TestRegistryBytes)
#include "tst_registry_bytes.moc"
