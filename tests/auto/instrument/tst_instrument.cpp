// The virtual instrument, driven by hand through its byte-level API.

#include "hid/protocol/Reports.h"
#include "tests/support/DataReportPlans.h"
#include "instrument/VirtualInstrument.h"

#include <QTest>

#include <numeric>
#include <vector>

using namespace lydrano::testing;

using namespace lydrano::protocol;
using lydrano::instrument::VirtualInstrument;

namespace {

using Bytes = std::vector<uint8_t>;
using Input = std::array<uint8_t, InputReportSize>;

// The host's side, reduced to moving bytes: builds reports with the
// protocol's builders, sends them, fetches the answer.
struct Host {
    // Held by reference, so the instrument must outlive its Host.
    VirtualInstrument& model;
    // The full length, with byte 0 counted. It must equal the length the instrument was made with,
    // or the instrument does not take the reports. 7 bytes go to the header, so 65 leaves room for
    // (65 - 7) / 2 = 29 words and 9 for one.
    int outLen = 65;

    Input fetch()
    {
        // Zeroed, so bytes that are not delivered read as 0. The result of the transfer is dropped
        // here; tests about failed or short fetches call the model directly.
        Input in{};
        model.getInputReport(in);
        return in;
    }
    // Sends the data reports of command and returns the report fetched
    // after each of them.
    std::vector<Input> sendCommand(uint16_t command, const Bytes& payload)
    {
        std::vector<Input> answers;
        // The payload counts in words: 126 bytes are 63 words, sent as 29, 29 and 5. An empty
        // payload still makes one report, which is how a read is started. An odd last byte would
        // not be counted.
        for (const auto& plan : planDataReports(uint16_t(payload.size() / 2), wordsPerReport(outLen))) {
            Bytes out(static_cast<size_t>(outLen));
            buildDataReport(out, command, plan, payload);
            model.setOutputReport(out);
            // One fetch a report, so a busy instrument would put its busy answer in this list. The
            // last entry is the answer to the command; those before it are acknowledgements.
            answers.push_back(fetch());
        }
        return answers;
    }
    // Asks for part k of an answer. Part 0 comes with the command itself, so k starts at 1.
    Input followUp(uint16_t command, int k)
    {
        Bytes out(static_cast<size_t>(outLen));
        buildFollowUpRequest(out, command, k);
        model.setOutputReport(out);
        return fetch();
    }
};

// Bytes 1 and 2 hold the command with the high byte first: 0x01, 0x20 gives 0x0120.
int echo(const Input& in) { return in[1] << 8 | in[2]; }
// The words start at byte 5, two bytes each, so 29 words end at byte 62. The count is not checked
// against the report's size; callers must not pass more than fits.
Bytes words(const Input& in, int count) { return Bytes(in.begin() + 5, in.begin() + 5 + 2 * count); }

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A pattern in which the first 256 bytes all differ, since 3 is odd: 1, 4, 7 and so on, with 125
// giving 376 - 256 = 120. A shifted, swapped or repeated part therefore shows up in a comparison.
Bytes numbered(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    return bytes;
}

} // namespace

// Each test makes its own instrument, sets faults() where it needs them and moves reports by hand,
// with neither window nor event loop. A fault stays set until the test changes it, so the order of
// setting and sending matters.
class tst_Instrument : public QObject {
    Q_OBJECT
private slots:
    void readDeliversBlockIn29_29_5();
    void writeStoresBlock();
    void writeWithOneWordReports();
    void answers_data();
    void answers();
    void busy_data();
    void busy();
    void newReportEndsBusyTime();
    void echoFaults_data();
    void echoFaults();
    void failedTransfers();
    void countByteOver29();
    void neverEndingAnswers_data();
    void neverEndingAnswers();
    void unplugAfterTransfers();
    void outputReportLength_data();
    void outputReportLength();
    void commandCutShortIsDropped();
    void storeEachDataReport();
    void shortInputReports();
    void receivedLogIsBounded();
};

void tst_Instrument::readDeliversBlockIn29_29_5()
{
    VirtualInstrument model;
    const Bytes block = numbered(125);
    std::copy(block.begin(), block.end(), model.addressBlock().begin());
    Host host{model};

    const auto answers = host.sendCommand(0x0120, {});
    QCOMPARE(answers.size(), size_t(1));
    const Input first = answers[0];
    const Input second = host.followUp(0x0120, 1);
    const Input third = host.followUp(0x0120, 2);
    for (const Input& in : {first, second, third}) {
        QCOMPARE(in[0], 0);
        QCOMPARE(echo(in), 0x0120);
        // Byte 3 is the total of the whole answer and stays 63 in each part; it is not what is
        // left. Byte 4 counts the words of this report.
        QCOMPARE(in[3], 63);
    }
    QCOMPARE(first[4], 29);
    QCOMPARE(second[4], 29);
    QCOMPARE(third[4], 5);
    Bytes collected = words(first, 29);
    for (const Bytes& part : {words(second, 29), words(third, 5)})
        collected.insert(collected.end(), part.begin(), part.end());
    Bytes expected = block;
    expected.push_back(0); // 125 bytes plus one 0 make 63 words
    QCOMPARE(collected, expected);
    // The header's 5 bytes and 5 words of 2 bytes end at byte 15.
    QCOMPARE(std::count(third.begin() + 15, third.end(), 0), 49); // nothing after the 5 words
    QCOMPARE(model.fetchCount(), 3);
    QCOMPARE(model.received().size(), size_t(3));
}

void tst_Instrument::writeStoresBlock()
{
    VirtualInstrument model;
    Host host{model};
    Bytes payload = numbered(126);
    // 63 words carry 126 bytes but the block holds 125, so the last byte is padding. A value other
    // than 0 makes sure it is really ignored.
    payload[125] = 0x77; // the byte past the block is not stored
    const auto answers = host.sendCommand(0x0121, payload);

    QCOMPARE(answers.size(), size_t(3));
    for (const Input& in : answers) { // acknowledgements, then the answer: never busy, no words
        QCOMPARE(echo(in), 0x0121);
        QCOMPARE(in[3], 0);
        QCOMPARE(in[4], 0);
    }
    QVERIFY(std::equal(model.addressBlock().begin(), model.addressBlock().end(), payload.begin()));
    // The log holds exactly what was sent: 29, 29 and 5 words.
    QCOMPARE(model.received().size(), size_t(3));
    QCOMPARE(model.received()[0][6], 29);
    QCOMPARE(model.received()[2][6], 5);
    // In an output report the words start at byte 7. Two reports of 29 words came before, so the
    // third starts at payload byte 58 * 2 = 116.
    QCOMPARE(model.received()[2][7], payload[116]);

    // Read back what was written.
    const Input first = host.sendCommand(0x0120, {})[0];
    QCOMPARE(words(first, 29), Bytes(payload.begin(), payload.begin() + 58));
}

void tst_Instrument::writeWithOneWordReports()
{
    // 63 words divide evenly by 1, so no report is left partly filled and an empty one ends the
    // command. With 29 words a report the last one has 5, and three reports are enough.
    VirtualInstrument model(9); // W = 1: 63 full reports, then one without words
    Host host{model, 9};
    const Bytes payload = numbered(126);
    QCOMPARE(host.sendCommand(0x0121, payload).size(), size_t(64));
    QVERIFY(std::equal(model.addressBlock().begin(), model.addressBlock().end(), payload.begin()));
}

void tst_Instrument::answers_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("total");
    // "total" is the expected byte 3, or -1 for an answer too long to state its length in one
    // byte.
    QTest::addColumn<QList<int>>("parts"); // words in each report: part 0, then follow-ups
    QTest::newRow("measurement 0x0107: 36 words") << 0x0107 << 36 << QList<int>{29, 7};
    QTest::newRow("unknown command: echo, T 0") << 0x0999 << 0 << QList<int>{0};
    QTest::newRow("fixed answer of 10 words: one report") << 0x0130 << 10 << QList<int>{10};
    // Ten reports of 29 words make 290, and the eleventh brings the last 10.
    QTest::newRow("fixed answer of 300 words: open-ended, then 0") << 0x0131 << -1 << QList<int>(10, 29) + QList<int>{10};
}

void tst_Instrument::answers()
{
    QFETCH(int, command);
    QFETCH(int, total);
    QFETCH(QList<int>, parts);
    VirtualInstrument model;
    std::vector<uint16_t> fixed10(10);
    std::iota(fixed10.begin(), fixed10.end(), uint16_t(0x0A00));
    model.setAnswer(0x0130, fixed10);
    std::vector<uint16_t> fixed300(300);
    std::iota(fixed300.begin(), fixed300.end(), uint16_t(1));
    model.setAnswer(0x0131, fixed300);
    Host host{model};

    // The answer's part 0 comes with the command, so the loop asks only for the parts from 1 on.
    std::vector<Input> reports{host.sendCommand(uint16_t(command), {})[0]};
    for (int k = 1; k < parts.size(); ++k)
        reports.push_back(host.followUp(uint16_t(command), k));
    Bytes collected;
    for (int k = 0; k < parts.size(); ++k) {
        const Input& in = reports[size_t(k)];
        QCOMPARE(echo(in), command);
        QCOMPARE(int(in[4]), parts[k]);
        // An open-ended answer says 255 while more is to come and 0 in its last part. For 300
        // words that is 255 in parts 0 to 9 and 0 in part 10.
        const int expectedT = total >= 0 ? total : (k + 1 < parts.size() ? 255 : 0);
        QCOMPARE(int(in[3]), expectedT);
        const Bytes part = words(in, parts[k]);
        collected.insert(collected.end(), part.begin(), part.end());
    }
    if (command == 0x0107) {
        const auto sample = VirtualInstrument::measurementSample();
        QCOMPARE(collected.size(), 2 * sample.size());
        QCOMPARE(collected[0] << 8 | collected[1], sample[0]);
        // Word 35 is the last of the 36 and lies at bytes 70 and 71, so the first and the last
        // word of the sample are both checked.
        QCOMPARE(collected[70] << 8 | collected[71], sample[35]);
    }
    // Word 299 lies at bytes 598 and 599. The answer counts up from 1, so it holds 300, a value
    // that needs both bytes.
    if (command == 0x0131)
        QCOMPARE(collected[598] << 8 | collected[599], 300);
}

void tst_Instrument::busy_data()
{
    QTest::addColumn<int>("busyAt");
    QTest::addColumn<int>("busyPolls");
    QTest::addColumn<int>("busyReports");
    // busyAt is the index of the first busy report, busyReports how many in a row are busy,
    // busyPolls the busy answers to each of them. So 1, 2, 2 gives 0, 2, 2. With EveryReport the
    // number of reports no longer limits it.
    QTest::addColumn<QList<int>>("busyFetches"); // per data report of a write: busy answers before the real one
    QTest::newRow("middle report busy for 3 polls") << 1 << 3 << 1 << QList<int>{0, 3, 0};
    QTest::newRow("last report busy for 5 polls") << 2 << 5 << 1 << QList<int>{0, 0, 5};
    QTest::newRow("middle and last busy for 2 polls") << 1 << 2 << 2 << QList<int>{0, 2, 2};
    QTest::newRow("every report busy for 2 polls") << VirtualInstrument::EveryReport << 2 << 1 << QList<int>{2, 2, 2};
}

void tst_Instrument::busy()
{
    QFETCH(int, busyAt);
    QFETCH(int, busyPolls);
    QFETCH(int, busyReports);
    QFETCH(QList<int>, busyFetches);
    VirtualInstrument model;
    model.faults().busyAt = busyAt;
    model.faults().busyPolls = busyPolls;
    model.faults().busyReports = busyReports;
    // Sent by hand and not through Host, which fetches once a report and would go on while the
    // instrument is still busy.
    const auto plans = planDataReports(63, 29);
    const Bytes payload = numbered(126);
    for (size_t i = 0; i < plans.size(); ++i) {
        Bytes out(65);
        buildDataReport(out, 0x0121, plans[i], payload);
        QVERIFY(model.setOutputReport(out));
        int busyCount = 0;
        for (;;) {
            Input in{};
            QVERIFY(model.getInputReport(in));
            // The reader needs the report that was sent as well as the one fetched to tell a busy
            // answer from a real one.
            const auto view = readInputReport(in, out);
            if (!view.busy)
                break;
            QCOMPARE(view.echo, 0x0121);
            ++busyCount;
            // Ends the endless loop with a failure if the instrument stays busy for longer than it
            // was told to.
            QVERIFY(busyCount <= busyPolls);
        }
        QCOMPARE(busyCount, busyFetches[int(i)]);
    }
    // Busy time delays the write but must not lose or repeat words.
    QVERIFY(std::equal(model.addressBlock().begin(), model.addressBlock().end(), payload.begin()));
}

void tst_Instrument::newReportEndsBusyTime()
{
    VirtualInstrument model;
    // busyAt counts the reports this instrument has received, not the data reports of one command:
    // the follow-up below is number 0, the read after it number 1.
    model.faults().busyAt = 0;
    model.faults().busyPolls = 5;
    Host host{model};
    Bytes out(65);
    buildFollowUpRequest(out, 0x0120, 1);
    model.setOutputReport(out);
    // 255 in the count byte is the busy mark. This is the first of 5 busy polls, so 4 are still
    // open when the next report arrives.
    QCOMPARE(host.fetch()[4], 255);
    QCOMPARE(host.sendCommand(0x0120, {})[0][4], 29); // report 1 is not busy, whatever was left
}

void tst_Instrument::echoFaults_data()
{
    QTest::addColumn<int>("echo");
    QTest::newRow("FF FF echo") << 0xFFFF;
    QTest::newRow("wrong echo") << 0x0999;
}

void tst_Instrument::echoFaults()
{
    QFETCH(int, echo);
    VirtualInstrument model;
    model.faults().echo = uint16_t(echo);
    Host host{model};
    const Input first = host.sendCommand(0x0120, {})[0];
    // The leading :: is needed because the local variable hides the function of the same name.
    QCOMPARE(::echo(first), echo);
    QCOMPARE(first[3], 63); // the answer itself is still there
    // The fault changes the echo of follow-up answers too, not just that of the first one.
    QCOMPARE(::echo(host.followUp(0x0120, 1)), echo);
    // Busy reports keep the real echo, so that they still read as busy.
    model.faults().busyPolls = 1;
    model.faults().busyAt = VirtualInstrument::EveryReport;
    Bytes out(65);
    buildFollowUpRequest(out, 0x0120, 2);
    model.setOutputReport(out);
    Input in{};
    model.getInputReport(in);
    QVERIFY(readInputReport(in, out).busy);
}

void tst_Instrument::failedTransfers()
{
    VirtualInstrument model;
    model.faults().failSets = true;
    Bytes out(65);
    buildFollowUpRequest(out, 0x0120, 1);
    QVERIFY(!model.setOutputReport(out));
    // A send that fails is not logged, unlike a report of the wrong length in
    // outputReportLength().
    QVERIFY(model.received().empty()); // the instrument never got it

    model.faults().failSets = false;
    model.faults().failGets = true;
    QVERIFY(model.setOutputReport(Bytes(65, 0)));
    Input in;
    // Filled with a value other than 0, so that a failed fetch that clears the buffer would be
    // noticed.
    in.fill(0x5A);
    QCOMPARE(model.getInputReport(in), -1);
    QCOMPARE(in, [] { Input f; f.fill(0x5A); return f; }()); // buffer left as it was
    // The failed fetch is counted as well.
    QCOMPARE(model.fetchCount(), 1);
    // The failed send, the good send and the failed fetch: transfers count whether they succeed or
    // not.
    QCOMPARE(model.transferCount(), 3);
}

void tst_Instrument::countByteOver29()
{
    VirtualInstrument model;
    model.faults().countByte = 40;
    Host host{model};
    const Input first = host.sendCommand(0x0120, {})[0];
    QCOMPARE(first[4], 40);
    // 40 words would need 80 bytes, more than the report has after its header. The reader limits
    // the count to 29 words, which are 58 bytes.
    QCOMPARE(readInputReport(first, Bytes(65)).answer.size(), size_t(58));
}

void tst_Instrument::neverEndingAnswers_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("fill");
    // The block's 63 words are used up after follow-up 2, so from the third on there is either
    // nothing or a full report of filler.
    QTest::addColumn<int>("wordsInLater"); // words in follow-up 3 and later
    QTest::newRow("T 255 forever, no words past the end") << 255 << false << 0;
    QTest::newRow("T 255 forever, filler words") << 255 << true << 29;
    QTest::newRow("T 200, more than ever comes") << 200 << false << 0;
}

void tst_Instrument::neverEndingAnswers()
{
    QFETCH(int, total);
    QFETCH(bool, fill);
    QFETCH(int, wordsInLater);
    VirtualInstrument model;
    model.faults().total = uint8_t(total);
    model.faults().fillPastEnd = fill;
    Host host{model};
    QCOMPARE(int(host.sendCommand(0x0120, {})[0][3]), total);
    // The number of a follow-up travels in one byte, so 255 is the highest that can be asked for.
    for (int k = 1; k <= 255; ++k) {
        const Input in = host.followUp(0x0120, k);
        QCOMPARE(int(in[3]), total);
        // The real words still come first: 29 in follow-up 1 and 5 in follow-up 2, whatever total
        // is claimed.
        QCOMPARE(int(in[4]), k == 1 ? 29 : k == 2 ? 5 : wordsInLater);
    }
    // Request 256 carries byte 4 = 0: the bytes of data report 0 without
    // words, so the instrument runs the read again.
    const Input again = host.followUp(0x0120, 256);
    QCOMPARE(int(again[4]), 29);
    // 256 no longer fits the byte and becomes 0. The expected report is the 7-byte header and 58
    // empty bytes, 65 in all.
    QCOMPARE(model.received().back(), (Bytes{0, 0x01, 0x20, 0, 0, 0, 0}) + Bytes(58, 0));
}

void tst_Instrument::unplugAfterTransfers()
{
    VirtualInstrument model;
    int requests = 0;
    model.onUnplugRequest = [&] { ++requests; };
    model.faults().unplugAfterTransfers = 3;
    Host host{model};
    host.sendCommand(0x0121, numbered(126)); // 6 transfers
    // Three data reports and three fetches make 6 transfers. The request is made once, though
    // transfers go on after the third; the model only asks for the unplug and keeps answering by
    // itself.
    QCOMPARE(requests, 1);
    QVERIFY(model.unplugRequested());
    QCOMPARE(model.transferCount(), 6);
}

void tst_Instrument::outputReportLength_data()
{
    QTest::addColumn<int>("outLen");
    QTest::addColumn<int>("sentLen");
    // "taken" is true only where the length sent equals the instrument's own. An instrument with
    // length 0 takes nothing.
    QTest::addColumn<bool>("taken");
    QTest::newRow("65 of 65") << 65 << 65 << true;
    QTest::newRow("64 to a 65-byte instrument") << 65 << 64 << false;
    QTest::newRow("8-byte instrument") << 8 << 8 << true;
    QTest::newRow("capabilities missing (0)") << 0 << 65 << false;
    QTest::newRow("519-byte instrument") << 519 << 519 << true;
}

void tst_Instrument::outputReportLength()
{
    QFETCH(int, outLen);
    QFETCH(int, sentLen);
    QFETCH(bool, taken);
    VirtualInstrument model(outLen);
    model.setAnswer(0x0130, {0x1234});
    Bytes out(size_t(sentLen), 0);
    // Keeps the two command bytes inside the buffer should a row send fewer than 3 bytes.
    if (out.size() >= 3) {
        out[1] = 0x01;
        out[2] = 0x30;
    }
    QCOMPARE(model.setOutputReport(out), taken);
    // A refused report is logged all the same, so the log shows what was sent and not what was
    // accepted.
    QCOMPARE(model.received().size(), size_t(1));
    Input in{};
    model.getInputReport(in);
    // After a refusal there is no command to echo, so the bytes read 0.
    QCOMPARE(echo(in), taken ? 0x0130 : 0);
}

// A write whose data reports stopped after report 0 (the exchange was
// cancelled), then a whole write: the instrument stores the second one only.
void tst_Instrument::commandCutShortIsDropped()
{
    VirtualInstrument model;
    Host host{model};
    const Bytes first(126, 0x11);
    const auto plans = planDataReports(63, wordsPerReport(65));
    Bytes out(65);
    // Sends 29 of the 63 words and then stops, so the instrument is left waiting for the rest of
    // this write.
    QVERIFY(buildDataReport(out, 0x0121, plans[0], first));
    model.setOutputReport(out);
    host.fetch();

    const Bytes second = numbered(126);
    host.sendCommand(0x0121, second);
    // Had the new data report 0 been added to the unfinished write, the block would start with 58
    // bytes of 0x11.
    QVERIFY(std::equal(model.addressBlock().begin(), model.addressBlock().end(), second.begin()));
}

// In this mode the block takes each data report's words as it comes: a
// write cut short after data report 0 leaves lines 1 and 2 new, the rest old.
void tst_Instrument::storeEachDataReport()
{
    VirtualInstrument model;
    // Without this setting a write that stops early leaves the block as it was; see
    // commandCutShortIsDropped().
    model.faults().storeEachDataReport = true;
    Host host{model};
    const Bytes old(125, 0x22);
    std::copy(old.begin(), old.end(), model.addressBlock().begin());
    const Bytes lines = numbered(126);
    const auto plans = planDataReports(63, wordsPerReport(65));
    Bytes out(65);
    QVERIFY(buildDataReport(out, 0x0121, plans[0], lines));
    model.setOutputReport(out);
    host.fetch();
    // One full report is 29 words, so the new bytes end at 58 and the old ones must go on from
    // exactly there.
    QVERIFY(std::equal(lines.begin(), lines.begin() + 58, model.addressBlock().begin()));
    QVERIFY(std::equal(old.begin() + 58, old.end(), model.addressBlock().begin() + 58));

    host.sendCommand(0x0121, lines); // the whole write again: all new
    QVERIFY(std::equal(model.addressBlock().begin(), model.addressBlock().end(), lines.begin()));
}

// A fetch delivers only the bytes the setting allows, and says how many.
void tst_Instrument::shortInputReports()
{
    VirtualInstrument model;
    // 10 bytes are the 5-byte header and two and a half words, so the cut falls inside a word.
    model.faults().inputReportBytes = 10;
    Host host{model};
    host.sendCommand(0x0120, {});
    Input in{};
    // A second fetch without a new report gets the same answer again, so the one made by
    // sendCommand() does no harm here.
    QCOMPARE(model.getInputReport(in), 10);
    QCOMPARE(in[4], 29); // the count byte still declares 29 words
    QVERIFY(std::all_of(in.begin() + 10, in.end(), [](uint8_t b) { return b == 0; }));
    model.faults().inputReportBytes = 64;
    // The setting takes effect at the next fetch; no new report has to be sent first.
    QCOMPARE(model.getInputReport(in), 64);
}

// The log keeps the last ReceivedLogLength reports; the count goes on.
void tst_Instrument::receivedLogIsBounded()
{
    VirtualInstrument model;
    Host host{model};
    const size_t extra = 10;
    // Keeps the follow-up numbers within 1 to 255, starting over at 1 after 255. A 0 would be
    // taken as the read command itself.
    for (size_t k = 0; k < VirtualInstrument::ReceivedLogLength + extra; ++k)
        host.followUp(0x0120, int(k % 255) + 1);
    QCOMPARE(model.received().size(), VirtualInstrument::ReceivedLogLength);
    // The count includes the reports already dropped from the log, so here it is 10 higher than
    // the log's size.
    QCOMPARE(model.receivedCount(), qint64(VirtualInstrument::ReceivedLogLength + extra));
    // Reports 0 to 9 were dropped, so the oldest one left is k = 10. Its byte 4 holds 10 % 255 + 1
    // = 11.
    QCOMPARE(int(model.received().front()[4]), int(extra % 255) + 1); // the oldest left: report number `extra`
    QCOMPARE(int(model.received().back()[4]), int((VirtualInstrument::ReceivedLogLength + extra - 1) % 255) + 1);
}

// No application object is created, so a test added here can't rely on one.
QTEST_APPLESS_MAIN(tst_Instrument)
#include "tst_instrument.moc"
