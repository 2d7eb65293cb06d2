// The report builders and the input-report reader of the command protocol.

#include "hid/protocol/Reports.h"
#include "tests/support/DataReportPlans.h"

#include <QTest>

#include <vector>

using namespace lydrano::testing;

using namespace lydrano::protocol;

namespace {

// Payload bytes that differ from their neighbours, so a shifted copy shows.
std::vector<uint8_t> numberedPayload(size_t bytes)
{
    // The values run 1, 8, 15 and so on, modulo 256. As 7 is odd, a value comes back only after
    // 256 bytes, so a copy shifted by less than that differs at each byte.
    std::vector<uint8_t> payload(bytes);
    for (size_t j = 0; j < bytes; ++j)
        payload[j] = static_cast<uint8_t>(j * 7 + 1);
    return payload;
}

QList<int> repeat(int value, int times)
{
    // The parentheses matter: braces would make a list of the two numbers instead of a list with
    // times copies of value.
    return QList<int>(times, value);
}

QList<int> steps(int from, int count, int step)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << from + i * step;
    return values;
}

// The head values go to the front and fill stays in the rest. The index is not checked, so head
// must not hold more than InputReportSize values. The non-zero default makes unused bytes differ
// from a cleared report.
std::array<uint8_t, InputReportSize> reportBytes(std::initializer_list<int> head, uint8_t fill = 0x5A)
{
    std::array<uint8_t, InputReportSize> report;
    report.fill(fill);
    size_t i = 0;
    for (int b : head)
        report[i++] = static_cast<uint8_t>(b);
    return report;
}

} // namespace

class tst_Reports : public QObject {
    Q_OBJECT
private slots:
    void wordsPerReport_data();
    void wordsPerReport();
    void dataReports_data();
    void dataReports();
    void dataReportRefusesShortBuffers();
    void followUpRequest_data();
    void followUpRequest();
    void inputReport_data();
    void inputReport();
    void reportData_data();
    void reportData();
    void appendAnswerStopsAtCapacity();
    void answerContinues_data();
    void answerContinues();
};

// The expected w is (outLen - 7) / 2 in integer arithmetic: 65 gives 29, and 0 gives -3 because
// C++ division truncates -3.5 towards zero. A width is usable from 1 to 255, since the number of
// words in a report has to fit the single byte 6.
void tst_Reports::wordsPerReport_data()
{
    QTest::addColumn<int>("outLen");
    QTest::addColumn<int>("w");
    QTest::addColumn<bool>("usable");
    QTest::newRow("65 bytes (the instruments)") << 65 << 29 << true;
    QTest::newRow("9 bytes: one word") << 9 << 1 << true;
    QTest::newRow("8 bytes: no word") << 8 << 0 << false;
    QTest::newRow("capabilities missing (0)") << 0 << -3 << false;
    QTest::newRow("518 bytes: 255 words") << 518 << 255 << true;
    QTest::newRow("519 bytes: 256 words, byte 6 overflows") << 519 << 256 << false;
}

void tst_Reports::wordsPerReport()
{
    QFETCH(int, outLen);
    QFETCH(int, w);
    QFETCH(bool, usable);
    // The qualified name is needed: inside this class the bare name finds the test slot, which
    // takes no argument, and hides the protocol function.
    QCOMPARE(lydrano::protocol::wordsPerReport(outLen), w);
    QCOMPARE(usableWordsPerReport(w), usable);
    // The planner answers an unusable width with an empty plan, so a caller can't tell the width's
    // fault from the plan unless it asks usableWordsPerReport().
    QCOMPARE(planDataReports(10, w).empty(), !usable);
}

// Byte 3 is the report index, byte 5 the words of the current block, capped at 255, and byte 6 the
// words in this report. In each row the last report carries fewer words than fit, so a length that
// fills its reports exactly, such as 29 words at 29 a report, gets an empty one at the end.
void tst_Reports::dataReports_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("outLen");
    QTest::addColumn<QList<int>>("byte3");
    QTest::addColumn<QList<int>>("byte5");
    QTest::addColumn<QList<int>>("byte6");
    QTest::addColumn<QList<int>>("firstPayloadByte");

    QTest::newRow("0 words (read): one empty report")
        << 0 << 65 << QList<int>{0} << QList<int>{0} << QList<int>{0} << QList<int>{0};
    QTest::newRow("29 words: full report, then an empty one")
        << 29 << 65 << QList<int>{0, 1} << QList<int>{29, 29} << QList<int>{29, 0} << QList<int>{0, 58};
    QTest::newRow("63 words (write): 29, 29, 5")
        << 63 << 65 << QList<int>{0, 1, 2} << QList<int>{63, 63, 63} << QList<int>{29, 29, 5}
        << QList<int>{0, 58, 116};
    // A block holds whole reports only: 8 x 29 = 232 words, as 9 x 29 = 261 would pass 255. Byte 5
    // still says 255 while more than 255 words remain (500, then 268), and then 36 for the last
    // two reports, which carry 29 and 7.
    QTest::newRow("500 words: two blocks of 232, then 36")
        << 500 << 65 << steps(0, 18, 1) << repeat(255, 16) + QList<int>{36, 36}
        << repeat(29, 17) + QList<int>{7} << steps(0, 18, 58);
    QTest::newRow("3 words, one word a report: 4 reports, the last empty")
        << 3 << 9 << QList<int>{0, 1, 2, 3} << QList<int>{3, 3, 3, 3} << QList<int>{1, 1, 1, 0}
        << QList<int>{0, 2, 4, 6};
    // Here one report is a whole block, so byte 5 changes with each report. The last one carries
    // 45 of 255 possible words and is short already, so no empty report follows.
    QTest::newRow("300 words, 255 a report: every report closes its block")
        << 300 << 518 << QList<int>{0, 1} << QList<int>{255, 45} << QList<int>{255, 45}
        << QList<int>{0, 510};
    // 256 one-word reports: byte 3 carries the low 8 bits of i.
    QTest::newRow("256 words, one a report: index wraps in byte 3")
        << 256 << 9 << steps(0, 256, 1) + QList<int>{0} << repeat(255, 255) + QList<int>{1, 1}
        << repeat(1, 256) + QList<int>{0} << steps(0, 257, 2);
}

void tst_Reports::dataReports()
{
    QFETCH(int, words);
    QFETCH(int, outLen);
    QFETCH(QList<int>, byte3);
    QFETCH(QList<int>, byte5);
    QFETCH(QList<int>, byte6);
    QFETCH(QList<int>, firstPayloadByte);

    // A word is two bytes, so 63 words need a payload of 126 bytes.
    const auto payload = numberedPayload(2 * static_cast<size_t>(words));
    const auto plans = planDataReports(static_cast<uint16_t>(words), lydrano::protocol::wordsPerReport(outLen));
    // QCOMPARE leaves the function on a mismatch, so a plan of the wrong length stops here and the
    // loop below can't index past the expected lists.
    QCOMPARE(plans.size(), size_t(byte3.size()));

    for (size_t i = 0; i < plans.size(); ++i) {
        std::vector<uint8_t> out(static_cast<size_t>(outLen), 0xEE); // stale bytes must go
        // The command 0x0121 goes out high byte first, 0x01 in byte 1 and 0x21 in byte 2. The plan
        // picks the payload bytes, so the whole payload is passed for each report.
        QVERIFY(buildDataReport(out, 0x0121, plans[i], payload));
        const int h = out[6];
        QCOMPARE(out[0], 0);
        QCOMPARE(out[1], 0x01);
        QCOMPARE(out[2], 0x21);
        QCOMPARE(int(out[3]), byte3[int(i)]);
        QCOMPARE(out[4], 0);
        QCOMPARE(int(out[5]), byte5[int(i)]);
        QCOMPARE(h, byte6[int(i)]);
        // The payload offset comes from the table and not from the plan, so a plan that starts a
        // report at the wrong word fails the byte comparison.
        const size_t from = size_t(firstPayloadByte[int(i)]);
        for (int j = 0; j < 2 * h; ++j)
            QCOMPARE(out[7 + size_t(j)], payload[from + size_t(j)]);
        // The rest of the report has to be zero. With 5 words the payload ends at byte 16, so
        // bytes 17 to 64 must have lost their 0xEE.
        for (size_t j = 7 + 2 * size_t(h); j < out.size(); ++j)
            QCOMPARE(out[j], 0);
    }
    // Every payload byte goes out exactly once.
    size_t carried = 0;
    // The loop above checked where each report's bytes come from; the sum shows that none are left
    // over. For 63 words it is 58 + 58 + 10 = 126.
    for (const auto& plan : plans)
        carried += 2 * size_t{plan.words};
    QCOMPARE(carried, payload.size());
}

void tst_Reports::dataReportRefusesShortBuffers()
{
    const auto payload = numberedPayload(126);
    // The plan is 29, 29 and 5 words. The third report starts at payload byte 116 and needs 10
    // bytes, up to 126, so a span of 125 is one byte short.
    const auto plans = planDataReports(63, 29);
    std::vector<uint8_t> out(65, 0xEE);

    // The payload span ends before the last report's words.
    QVERIFY(!buildDataReport(out, 0x0121, plans[2], std::span(payload).first(125)));
    // The report buffer is shorter than 7 + 2h.
    std::vector<uint8_t> shortOut(64, 0xEE);
    // The first report carries 29 words and needs 7 + 58 = 65 bytes, one more than this buffer
    // has.
    QVERIFY(!buildDataReport(shortOut, 0x0121, plans[0], payload));
    // A refusal must come before the first write: both buffers still hold nothing but their 0xEE
    // fill.
    QCOMPARE(std::count(out.begin(), out.end(), 0xEE), 65);
    QCOMPARE(std::count(shortOut.begin(), shortOut.end(), 0xEE), 64);
}

void tst_Reports::followUpRequest_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("outLen");
    QTest::addColumn<int>("byte4");
    QTest::newRow("first follow-up") << 1 << 65 << 1;
    QTest::newRow("second follow-up") << 2 << 65 << 2;
    QTest::newRow("255th follow-up") << 255 << 65 << 255;
    QTest::newRow("256th follow-up: low 8 bits are 0") << 256 << 65 << 0;
    QTest::newRow("shortest usable report (9 bytes)") << 3 << 9 << 3;
}

// Only the command in bytes 1 and 2 and the low 8 bits of k in byte 4 are set. Comparing the whole
// report also proves that the stale bytes were cleared up to its end.
void tst_Reports::followUpRequest()
{
    QFETCH(int, k);
    QFETCH(int, outLen);
    QFETCH(int, byte4);
    std::vector<uint8_t> out(size_t(outLen), 0xEE);
    QVERIFY(buildFollowUpRequest(out, 0x0120, k));
    std::vector<uint8_t> expected(size_t(outLen), 0);
    expected[1] = 0x01;
    expected[2] = 0x20;
    expected[4] = uint8_t(byte4);
    QCOMPARE(out, expected);

    // Four bytes end before byte 4, where k belongs, so the request is refused and the buffer
    // keeps its content.
    std::vector<uint8_t> tooShort(4, 0xEE);
    QVERIFY(!buildFollowUpRequest(tooShort, 0x0120, k));
    QCOMPARE(tooShort, std::vector<uint8_t>(4, 0xEE));
}

void tst_Reports::inputReport_data()
{
    using Report = std::array<uint8_t, InputReportSize>;
    QTest::addColumn<Report>("report");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("echo");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("answerBytes");

    // The length has to be given, because the literal starts with a zero byte and would otherwise
    // be taken as an empty string.
    const QByteArray read("\x00\x01\x20\x00\x00", 5);
    QTest::newRow("10 words, T 10") << reportBytes({0, 0x01, 0x20, 10, 10}) << read << 0x0120 << 10 << false << 20;
    QTest::newRow("acknowledge: no words") << reportBytes({0, 0x01, 0x20, 0, 0}) << read << 0x0120 << 0 << false << 0;
    QTest::newRow("29 words fill bytes 5..62") << reportBytes({0, 0x01, 0x20, 63, 29}) << read << 0x0120 << 63 << false << 58;
    QTest::newRow("byte 4 of 30 is clamped to 29 words") << reportBytes({0, 0x01, 0x20, 30, 30}) << read << 0x0120 << 30 << false << 58;
    // Busy needs both a count of 255 and an echo equal to bytes 1 and 2 of the sent report. The
    // next two rows keep the 255 but change the echo, the second of them in its high byte only, so
    // both bytes must be compared.
    QTest::newRow("busy mark: busy, 29 words taken") << reportBytes({0, 0x01, 0x20, 0, 255}) << read << 0x0120 << 0 << true << 58;
    QTest::newRow("busy mark under another echo: not busy") << reportBytes({0, 0x09, 0x99, 0, 255}) << read << 0x0999 << 0 << false << 58;
    QTest::newRow("busy mark, echo high byte differs") << reportBytes({0, 0x02, 0x20, 0, 255}) << read << 0x0220 << 0 << false << 58;
    QTest::newRow("failed fetch: zeroed buffer") << reportBytes({}, 0) << read << 0 << 0 << false << 0;
    QTest::newRow("FF FF echo") << reportBytes({0, 0xFF, 0xFF, 0, 0}) << read << 0xFFFF << 0 << false << 0;
    QTest::newRow("sent report too short to compare") << reportBytes({0, 0x01, 0x20, 0, 255}) << QByteArray("\x00\x01", 2) << 0x0120 << 0 << false << 58;
}

void tst_Reports::inputReport()
{
    using Report = std::array<uint8_t, InputReportSize>;
    QFETCH(Report, report);
    QFETCH(QByteArray, sent);
    QFETCH(int, echo);
    QFETCH(int, total);
    QFETCH(bool, busy);
    QFETCH(int, answerBytes);

    const std::span<const uint8_t> sentSpan(reinterpret_cast<const uint8_t*>(sent.constData()), size_t(sent.size()));
    const auto view = readInputReport(report, sentSpan);
    QCOMPARE(int(view.echo), echo);
    QCOMPARE(int(view.total), total);
    // The count is handed on as received, without the clamp: byte 4 of 30 stays 30 while the
    // answer is cut to 58 bytes.
    QCOMPARE(int(view.count), int(report[4]));
    QCOMPARE(view.busy, busy);
    QCOMPARE(int(view.answer.size()), answerBytes);
    if (!view.answer.empty()) {
        // The answer is a view into the report, not a copy, so it is valid only as long as the
        // report array lives.
        QCOMPARE(view.answer.data(), report.data() + 5);
        QVERIFY(view.answer.data() + view.answer.size() <= report.data() + report.size() - 1); // byte 63 never taken
    }
}

// The data of a report of any length, as the readers hand it over (after the
// report ID): the payload is what the count claims as far as data holds it,
// the answer its whole words.
void tst_Reports::reportData_data()
{
    // Without the report ID the count sits at index 3 and the payload starts at 4, one lower than
    // in the input reports above. For the full report, 30 words claim 60 bytes, 63 - 4 = 59 are
    // there, and the whole words among them make 58.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("echo");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("payloadBytes");
    QTest::addColumn<int>("answerBytes");

    const QByteArray fullReport = QByteArray("\x01\x20\x3F\x1E", 4) + QByteArray(59, 'w'); // 63 bytes
    QTest::newRow("two words and a byte more") << QByteArray("\x01\x20\x00\x02\xAA\xBB\xCC\xDD\x11", 9)
                                              << 0x0120 << 2 << 4 << 4;
    QTest::newRow("count claims more than data holds: an odd end")
        << QByteArray("\x01\x20\x00\x05\xAA\xBB\xCC", 7) << 0x0120 << 5 << 3 << 2;
    QTest::newRow("count 30 in a 64-byte report: 59 bytes, 29 words") << fullReport << 0x0120 << 30 << 59 << 58;
    QTest::newRow("a longer report of another device: all it claims")
        << QByteArray("\x00\x00\x00\x28", 4) + QByteArray(100, 'x') << 0 << 40 << 80 << 80;
    QTest::newRow("count without bytes after it") << QByteArray("\x01\x20\x00\xFF", 4) << 0x0120 << 255 << 0 << 0;
    // The echo is 0 too, although its two bytes are present: data without a count byte is dropped
    // as a whole.
    QTest::newRow("shorter than the count byte: nothing") << QByteArray("\x01\x20\x00", 3) << 0 << 0 << 0 << 0;
}

void tst_Reports::reportData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, echo);
    QFETCH(int, count);
    QFETCH(int, payloadBytes);
    QFETCH(int, answerBytes);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    const ReportData d = readReportData(bytes);
    QCOMPARE(int(d.echo), echo);
    QCOMPARE(int(d.count), count);
    QCOMPARE(int(d.payload.size()), payloadBytes);
    QCOMPARE(int(d.answer.size()), answerBytes);
    // Addresses are compared only when there is a payload, since nothing here fixes where an empty
    // span points.
    if (payloadBytes > 0) {
        QCOMPARE(d.payload.data(), bytes.data() + 4);
        QCOMPARE(d.answer.data(), bytes.data() + 4);
    }
}

// An append takes the whole part or nothing. After 58 bytes 42 are free, so a second 58 is refused
// with count and buffer unchanged, and a part of 42 still fits.
void tst_Reports::appendAnswerStopsAtCapacity()
{
    std::vector<uint8_t> buffer(100, 0xEE);
    const auto part = numberedPayload(58);
    size_t count = 0;
    QVERIFY(appendAnswer(buffer, count, part));
    QCOMPARE(count, size_t(58));
    QVERIFY(!appendAnswer(buffer, count, part)); // 116 > 100
    QCOMPARE(count, size_t(58));
    QCOMPARE(std::count(buffer.begin() + 58, buffer.end(), 0xEE), 42);
    QVERIFY(appendAnswer(buffer, count, std::span(part).first(42))); // exactly full
    QCOMPARE(count, size_t(100));
    QVERIFY(appendAnswer(buffer, count, {})); // nothing more fits, nothing asked

    // A buffer larger than a 16-bit length word can describe is cut at 65535 words.
    std::vector<uint8_t> big(MaxAnswerBytes + 10);
    // The count starts just below the limit without real data before it. Two bytes reach the
    // limit, and the next two are refused although the buffer has 10 bytes left.
    size_t bigCount = MaxAnswerBytes - 2;
    QVERIFY(appendAnswer(big, bigCount, std::span(part).first(2)));
    QVERIFY(!appendAnswer(big, bigCount, std::span(part).first(2)));
    QCOMPARE(bigCount, MaxAnswerBytes);
}

// The total counts words and the count bytes, so an answer goes on while count is below 2 * total:
// 58 < 126 for T 63. A total of 255 is the exception and goes on even at 100000 bytes.
void tst_Reports::answerContinues_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("more");
    QTest::newRow("T 10, 20 bytes: whole") << 10 << 20 << false;
    QTest::newRow("T 63, 58 bytes: more") << 63 << 58 << true;
    QTest::newRow("T 63, 126 bytes: whole") << 63 << 126 << false;
    QTest::newRow("T 0, nothing: whole") << 0 << 0 << false;
    QTest::newRow("T 255 goes on whatever came") << 255 << 100000 << true;
    QTest::newRow("T 254, 508 bytes: whole") << 254 << 508 << false;
}

void tst_Reports::answerContinues()
{
    QFETCH(int, total);
    QFETCH(int, count);
    QFETCH(bool, more);
    QCOMPARE(lydrano::protocol::answerContinues(uint8_t(total), size_t(count)), more);
}

// This main creates no application object, so tests added here can't rely on an event loop or on
// QCoreApplication.
QTEST_APPLESS_MAIN(tst_Reports)
#include "tst_reports.moc"
