// Building response frames and judging a copy of one (Checkin's rule).

#include "hid/protocol/ResponseFrame.h"

#include <QTest>

#include <numeric>
#include <vector>

using namespace lydrano::protocol;

namespace {

using Bytes = std::vector<uint8_t>;
// The rows of measurementFrameAtBufferEnd_data() are worked out from this size, so changing it
// means changing them too.
constexpr size_t FrameBufferSize = 200001;
constexpr uint8_t Stale = 0xEE; // what an earlier frame left in the buffer

// The values wrap after 255, so byte 256 is from again and the pattern repeats every 256 bytes.
Bytes counting(size_t n, int from = 0)
{
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(from));
    return bytes;
}

// A 1025-byte copy: the given head, zeros after it.
Bytes copyOf(const Bytes& head)
{
    Bytes copy(FrameCopySize, 0);
    std::copy(head.begin(), head.end(), copy.begin());
    return copy;
}

// The word is stored high byte first. The bytes are taken by value, so a caller can make several
// variants of one copy without changing it; at + 1 must be a valid index.
Bytes withWord(Bytes bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
    return bytes;
}

} // namespace

class tst_ResponseFrame : public QObject {
    Q_OBJECT
private slots:
    void dataFrame_data();
    void dataFrame();
    void dataFrameRefusals();
    void errorFrames_data();
    void errorFrames();
    void measurementFrame_data();
    void measurementFrame();
    void measurementFrameAtBufferEnd_data();
    void measurementFrameAtBufferEnd();
    void checkin_data();
    void checkin();
    void builtDataFramesPassCheckin();
};

// A frame is the command, the word count N, the payload and a checksum, the three numbers high
// byte first. The checksum is the sum of all bytes before it, modulo 65536, and sits at 4 + 2N.
void tst_ResponseFrame::dataFrame_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Bytes>("payload");
    QTest::addColumn<Bytes>("head");    // expected first bytes
    QTest::addColumn<int>("checksumAt");
    QTest::addColumn<int>("checksum");

    QTest::newRow("read answer without payload: 01 20 00 00 00 21")
        << 0x0120 << Bytes{} << Bytes{0x01, 0x20, 0x00, 0x00, 0x00, 0x21} << 4 << 0x0021;
    // 63 words: 132 bytes, checksum in 130-131 over 0..129.
    const Bytes block = counting(126, 1);
    const int blockSum = 0x01 + 0x20 + 0 + 63 + std::accumulate(block.begin(), block.end(), 0);
    QTest::newRow("63-word read answer: 132 bytes") << 0x0120 << block << Bytes{0x01, 0x20, 0x00, 0x3F, 1, 2}
                                                    << 130 << (blockSum & 0xFFFF);
    // The sum is 300 x 255 + 0x01 + 0x21 + 0x96 = 76684, and 76684 - 65536 = 11148 = 0x2B8C.
    QTest::newRow("checksum wraps: 300 x FF, 0x0121, N 150 -> 2B 8C")
        << 0x0121 << Bytes(300, 0xFF) << Bytes{0x01, 0x21, 0x00, 0x96, 0xFF} << 304 << 0x2B8C;
    QTest::newRow("answer echoing 00 00 without words") << 0x0000 << Bytes{} << Bytes{0, 0, 0, 0, 0, 0} << 4 << 0;
    QTest::newRow("65535 words: the largest length word")
        << 0xABCD << Bytes(2 * 65535, 0x01) << Bytes{0xAB, 0xCD, 0xFF, 0xFF, 0x01} << 131074
        << ((0xAB + 0xCD + 0xFF + 0xFF + 2 * 65535) & 0xFFFF);
}

void tst_ResponseFrame::dataFrame()
{
    QFETCH(int, command);
    QFETCH(Bytes, payload);
    QFETCH(Bytes, head);
    QFETCH(int, checksumAt);
    QFETCH(int, checksum);

    Bytes frame(FrameBufferSize, Stale);
    const int32_t length = buildDataFrame(frame, uint16_t(command), payload);
    // The six extra bytes are command, N and checksum, two each.
    QCOMPARE(length, int32_t(payload.size() + 6));
    QCOMPARE(checksumAt, length - 2);
    QVERIFY(std::equal(head.begin(), head.end(), frame.begin()));
    QVERIFY(std::equal(payload.begin(), payload.end(), frame.begin() + 4));
    QCOMPARE(frame[size_t(checksumAt)] << 8 | frame[size_t(checksumAt) + 1], checksum);
    QCOMPARE(frame[size_t(length)], Stale); // nothing past the frame
}

void tst_ResponseFrame::dataFrameRefusals()
{
    Bytes frame(20, Stale);
    QCOMPARE(buildDataFrame(frame, 0x0120, Bytes(15, 1)), 0);  // 21 bytes do not fit 20
    QCOMPARE(buildDataFrame(frame, 0x0120, Bytes(3, 1)), 0);   // odd payload
    // This check has to stay before the last call below, which fills the same buffer. It shows
    // that a refusal writes nothing.
    QCOMPARE(std::count(frame.begin(), frame.end(), Stale), 20);
    // The buffer is just large enough for the payload and the six extra bytes, so its size can't
    // be the reason for the refusal.
    Bytes big(2 * 65536 + 6);
    QCOMPARE(buildDataFrame(big, 0x0120, Bytes(2 * 65536, 1)), 0); // N would not fit 16 bits
    QCOMPARE(buildDataFrame(frame, 0x0120, Bytes(14, 1)), 20);     // exactly full
}

void tst_ResponseFrame::errorFrames_data()
{
    QTest::addColumn<ErrorFrame>("kind");
    QTest::addColumn<int>("length");
    QTest::newRow("busy or FF FF echo: 4 bytes") << ErrorFrame::Busy << 4;
    QTest::newRow("failed exchange: 6 bytes, 4-5 kept") << ErrorFrame::Failed << 6;
}

void tst_ResponseFrame::errorFrames()
{
    QFETCH(ErrorFrame, kind);
    QFETCH(int, length);
    // An earlier data frame is in the buffer; the error frame writes 0..3 only.
    Bytes frame(FrameBufferSize, Stale);
    buildDataFrame(frame, 0x0120, counting(126, 1));
    // The expected frame starts as a copy of the earlier one, so bytes 4 and 5 must still be its
    // first payload bytes, 1 and 2, even where the returned length is 6 and counts them.
    Bytes expected = frame;
    expected[0] = 0xFF;
    expected[1] = 0xFF;
    expected[2] = 0x00;
    expected[3] = 0x00;
    QCOMPARE(writeErrorFrame(frame, kind), int32_t(length));
    QCOMPARE(frame, expected);

    // The buffer is measured against the returned length, not the bytes written: 5 bytes are
    // refused for the 6-byte kind although only 4 would change.
    Bytes tooShort(size_t(length) - 1, Stale);
    QCOMPARE(writeErrorFrame(tooShort, kind), 0);
    QCOMPARE(tooShort, Bytes(size_t(length) - 1, Stale));
}

// The checksum in bytes 72 and 73 sums frame bytes 16 to 71, whatever they hold. For C 20 the copy
// ends at byte 25, so ten answer bytes, 7 to 16, and 46 stale ones are added.
void tst_ResponseFrame::measurementFrame_data()
{
    QTest::addColumn<int>("c");
    QTest::addColumn<bool>("checksumInside");
    QTest::addColumn<int>("checksum");
    // Answer byte j is j, so frame byte 10 + m holds m + 1 where it was copied.
    // Bytes 16..71 then hold answer bytes 7..62 (sum 1932 = 0x078C) when C >= 66;
    // where nothing was copied they keep the stale 0xEE.
    QTest::newRow("C 0: header only") << 0 << false << 56 * 0xEE;
    QTest::newRow("C 4: header only") << 4 << false << 56 * 0xEE;
    QTest::newRow("C 6: answer bytes 1..2 at 10..11") << 6 << false << 56 * 0xEE;
    QTest::newRow("C 20: copy ends inside the checksum range") << 20 << false
                                                               << (7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16) + 46 * 0xEE;
    QTest::newRow("C 66: checksum just past the frame") << 66 << false << 0x078C;
    QTest::newRow("C 68: only its high byte inside") << 68 << false << 0x078C;
    QTest::newRow("C 70: checksum inside, over answer bytes 63-64") << 70 << true << 0x078C;
}

void tst_ResponseFrame::measurementFrame()
{
    QFETCH(int, c);
    QFETCH(bool, checksumInside);
    QFETCH(int, checksum);

    const Bytes answer = counting(size_t(c));
    Bytes frame(FrameBufferSize, Stale);
    const int32_t length = buildMeasurementFrame(frame, answer);
    QCOMPARE(length, c + 5);
    // These ten bytes are written for each C, so for C 0 they reach past the returned length of 5.
    QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{5, 4, 3, 2, 1, 0, 0, 0, 0, 1}));
    // Copying starts at answer byte 1 and runs up to frame byte C + 5, one beyond the frame's last
    // byte at C + 4. For C 6 that is bytes 10 and 11.
    for (int m = 10; m <= c + 5 && c >= 6; ++m) {
        // The checksum lies here, over any answer bytes copied to the same place.
        if (m == 72 || m == 73)
            continue;
        QCOMPARE(int(frame[size_t(m)]), m - 9); // answer byte m - 9
    }
    // This is the first byte the copy leaves alone: C + 6, or 10 when only the header was written.
    const size_t afterCopy = c >= 6 ? size_t(c) + 6 : 10;
    for (size_t m = afterCopy; m < 200; ++m) {
        if (m != 72 && m != 73)
            QCOMPARE(frame[m], Stale);
    }
    QCOMPARE(frame[72] << 8 | frame[73], checksum & 0xFFFF);
    QCOMPARE(length >= 74, checksumInside);
}

// The last index is 200000. C 199995 copies up to exactly there; C 199996 has a length of 200001,
// which still fits, but its copy would reach index 200001 and loses that byte; C 199997 needs
// 200002 bytes.
void tst_ResponseFrame::measurementFrameAtBufferEnd_data()
{
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("length");
    QTest::newRow("last copied byte is the buffer's last") << 199995 << 200000;
    QTest::newRow("frame fills the buffer: byte C+5 is cut") << 199996 << 200001;
    QTest::newRow("frame longer than the buffer: refused") << 199997 << 0;
}

void tst_ResponseFrame::measurementFrameAtBufferEnd()
{
    QFETCH(int, c);
    QFETCH(int, length);
    const Bytes answer = counting(size_t(c));
    Bytes frame(FrameBufferSize, Stale); // exactly the buffer: a write past it trips the sanitizer
    QCOMPARE(buildMeasurementFrame(frame, answer), int32_t(length));
    if (length == 0) {
        QCOMPARE(size_t(std::count(frame.begin(), frame.end(), Stale)), frame.size());
        return;
    }
    // Frame byte m holds answer byte m - 9 up to the buffer's end.
    QCOMPARE(frame.back(), answer[frame.size() - 1 - 9]);
    QCOMPARE(frame[100000], answer[100000 - 9]);
}

void tst_ResponseFrame::checkin_data()
{
    QTest::addColumn<Bytes>("copy");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("command");

    QTest::newRow("all zero: nothing copied") << copyOf({}) << true << 0;
    QTest::newRow("01 20 00 00 00 21") << copyOf({0x01, 0x20, 0, 0, 0, 0x21}) << true << 0x0120;
    QTest::newRow("01 20 00 00 00 22: checksum off") << copyOf({0x01, 0x20, 0, 0, 0, 0x22}) << false << 0x0120;
    QTest::newRow("error frame 4: FF FF 00 00 then zeros") << copyOf({0xFF, 0xFF, 0, 0}) << false << 0xFFFF;
    QTest::newRow("error frame 6 over stale bytes") << copyOf({0xFF, 0xFF, 0, 0, 0x12, 0x34}) << false << 0xFFFF;
    // The rule looks at the checksum alone: 0xFF + 0xFF = 0x01FE matches the stale bytes, so this
    // error frame counts as valid. Only the command 0xFFFF tells it apart.
    QTest::newRow("error frame 6 whose stale bytes are 01 FE") << copyOf({0xFF, 0xFF, 0, 0, 0x01, 0xFE}) << true << 0xFFFF;
    // The bytes 03 02 read as N = 770, which puts the checksum at 4 + 1540 = 1544, outside the
    // 1025 bytes. The command is reported all the same.
    QTest::newRow("measurement frame 05 04 03 02: N 770") << copyOf({5, 4, 3, 2, 1, 0, 0, 0, 0, 1}) << false << 0x0504;

    // N = 509: payload 4..1021, checksum at 1022-1023; byte 1024 is not read.
    Bytes n509 = copyOf({0x01, 0x20, 0x01, 0xFD});
    std::fill(n509.begin() + 4, n509.begin() + 1022, uint8_t(0x11));
    const int sum509 = (0x01 + 0x20 + 0x01 + 0xFD + 1018 * 0x11) & 0xFFFF;
    // The last byte is made non-zero so that a sum or a checksum that wrongly took it in would
    // come out different.
    n509[1024] = 0x99;
    QTest::newRow("length word 509: judged by the checksum") << withWord(n509, 1022, uint16_t(sum509)) << true << 0x0120;
    QTest::newRow("length word 509: checksum off") << withWord(n509, 1022, uint16_t(sum509 + 1)) << false << 0x0120;
    // With N = 510 the checksum would start at 4 + 1020 = 1024, and its low byte at 1025 is past
    // the last index.
    Bytes n510 = copyOf({0x01, 0x20, 0x01, 0xFE});
    QTest::newRow("length word 510: checksum would lie past the copy") << n510 << false << 0x0120;
    QTest::newRow("length word 65535") << copyOf({0x01, 0x21, 0xFF, 0xFF}) << false << 0x0121;
}

void tst_ResponseFrame::checkin()
{
    QFETCH(Bytes, copy);
    QFETCH(bool, valid);
    QFETCH(int, command);
    QCOMPARE(copy.size(), FrameCopySize); // on the heap, exactly: a read past it trips the sanitizer
    // A span of fixed extent built from a pointer requires exactly that many bytes, which the size
    // comparison before it ensures.
    const FrameCheck check = checkFrame(std::span<const uint8_t, FrameCopySize>(copy.data(), FrameCopySize));
    QCOMPARE(check.valid, valid);
    QCOMPARE(check.command, int32_t(command));
}

void tst_ResponseFrame::builtDataFramesPassCheckin()
{
    // Every data frame the exchange can build that fits the copy passes the rule.
    for (size_t words : {size_t(0), size_t(1), size_t(63), size_t(300), size_t(509)}) {
        Bytes frame(FrameBufferSize, Stale);
        // Bytes of 0xFF make the sum pass 65535 at 300 and 509 words, so builder and check must
        // wrap it alike.
        const Bytes payload(2 * words, 0xFF);
        const int32_t length = buildDataFrame(frame, 0x0121, payload);
        Bytes copy(FrameCopySize, 0);
        // The largest case is 2 * 509 + 6 = 1024 bytes and fits the copy of 1025. A larger word
        // count in the list would write past its end.
        std::copy_n(frame.begin(), length, copy.begin());
        const auto check = checkFrame(std::span<const uint8_t, FrameCopySize>(copy.data(), FrameCopySize));
        // There are no data rows here, so the message names the word count that failed.
        QVERIFY2(check.valid, qPrintable(QString::number(words)));
        QCOMPARE(check.command, 0x0121);
    }
}

QTEST_APPLESS_MAIN(tst_ResponseFrame)
#include "tst_responseframe.moc"
