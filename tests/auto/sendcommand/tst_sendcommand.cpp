// The command exchange through the real HID window, controller and sim
// backend, against the virtual instrument: round trips, follow-ups, busy
// instruments, the endings, the bounds, and what may happen during a wait.
// The pauses run on virtual time (lydrano::testing::VirtualTime): each handles the
// pending events once and is counted, not waited. The pacing wait itself is
// tested on real time.

#include "hid/link/Exchange.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "instrument/SimInstrument.h"
#include "hid/platform/sim/SimBackend.h"
#include "hid/protocol/Reports.h"
#include "hid/protocol/ResponseFrame.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace lydrano::testing;

using lydrano::platform::SimBackend;
using lydrano::platform::SimDeviceDescription;
using HIDReader::THID_Unit;
using lydrano::instrument::SimInstrument;
using lydrano::instrument::VirtualInstrument;

namespace {

using Bytes = std::vector<uint8_t>;
using Setup = std::function<void(VirtualInstrument&)>;
constexpr int WaitMs = 10000;
constexpr uint16_t Read = 0x0120;
constexpr uint16_t Write = 0x0121;

Bytes numbered(size_t n, int step = 3)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * size_t(step) + 1);
    return bytes;
}

// The caller's 1025-byte send buffer, holding an address block.
Bytes sendBuf()
{
    Bytes buf(1025, 0);
    const Bytes block = numbered(125);
    std::copy(block.begin(), block.end(), buf.begin());
    return buf;
}

// OnData's subscriber: keeps every frame as it stood when raised.
class Recorder : public QObject {
public:
    THID_Unit* unit = nullptr;
    std::vector<Bytes> frames;
    bool senderWasUnit = true;
    int throwsLeft = 0; // refuse this many raises, as a handler that cannot take the frame

    void onData(QObject* sender)
    {
        senderWasUnit = senderWasUnit && sender == unit;
        frames.emplace_back(unit->Frame.begin(), unit->Frame.begin() + unit->FrameLength);
        if (throwsLeft > 0) {
            --throwsLeft;
            throw std::runtime_error("frame refused");
        }
    }
};

SimDeviceDescription tormel(const char* name = "Tormel7", int outLen = 65)
{
    return {.vendorId = 0x152A, .productId = 0x83F0, .product = name, .outputReportLength = outLen};
}

// The HID window over a sim backend with instruments plugged in.
struct Rig {
    explicit Rig(const std::vector<SimDeviceDescription>& descriptions = {tormel()})
    {
        auto backend = std::make_unique<SimBackend>();
        sim = backend.get();
        for (const SimDeviceDescription& description : descriptions)
            instruments.push_back(SimInstrument::plug(*sim, description));
        unit = std::make_unique<THID_Unit>(std::move(backend));
        recorder.unit = unit.get();
        unit->OnData = lydrano::hid::TNotifyEvent(&recorder, &Recorder::onData);
    }

    // Lets the start-up scan list the instruments, then makes `name` current.
    [[nodiscard]] bool select(const QString& name = QStringLiteral("Tormel7"))
    {
        const int count = int(instruments.size());
        return QTest::qWaitFor([&] { return unit->DevListBox->count() == count; }, WaitMs)
            && unit->SelectDevice(name);
    }

    VirtualInstrument& model(size_t i = 0) { return instruments[i]->model(); }
    const Bytes& lastFrame() const { return recorder.frames.back(); }

    // Unplugs instrument i and lets the registry take it in at once, as a
    // platform whose scan runs at the removal.
    void unplugNow(size_t i)
    {
        sim->unplug(instruments[i]->devicePtr());
        unit->HidCtl->rescan();
        unit->HidCtlDeviceChange(nullptr);
    }

    SimBackend* sim = nullptr; // owned by the window's controller
    std::vector<std::unique_ptr<SimInstrument>> instruments;
    Recorder recorder;               // outlives the window
    std::unique_ptr<THID_Unit> unit; // destroyed first
};

Bytes head(const Bytes& frame, size_t n)
{
    return Bytes(frame.begin(), frame.begin() + std::ptrdiff_t(std::min(n, frame.size())));
}

bool passesCheckin(const Bytes& frame)
{
    Bytes copy(lydrano::protocol::FrameCopySize, 0);
    std::copy_n(frame.begin(), std::min(frame.size(), copy.size()), copy.begin());
    return lydrano::protocol::checkFrame(std::span<const uint8_t, lydrano::protocol::FrameCopySize>(copy.data(), copy.size())).valid;
}

} // namespace

class tst_SendCommand : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        HIDReader::RxBuffer.fill(0);
        virtualTime_ = std::make_unique<lydrano::testing::VirtualTime>();
    }
    void cleanup() { virtualTime_.reset(); }

    void readRoundTrip();
    void writeRoundTrip();
    void endings_data();
    void endings();
    void successiveAnswers_data();
    void successiveAnswers();
    void outputReportLengths_data();
    void outputReportLengths();
    void noCurrentDevice();
    void freshFrameIsZero();
    void currentDeviceNotPluggedIn();
    void noSubscriber();
    void payloadShorterThanWords();
    void unplugDuringBusyWait();
    void handlerRefusesFrame();
    void handlerRefusesErrorFrameToo();
    void otherDeviceMadeCurrentDuringWait();
    void nestedExchangeInWait();
    void unsolicitedReportDuringTheAnswer();
    void stopRequested_data();
    void stopRequested();
    void msecDelayHandlesEvents_data();
    void msecDelayHandlesEvents();
    void busyGivesUpAfter300Polls();
    void failuresAsValues_data();
    void failuresAsValues();

private:
    std::unique_ptr<lydrano::testing::VirtualTime> virtualTime_;
};

void tst_SendCommand::readRoundTrip()
{
    Rig rig;
    QVERIFY(rig.select());
    const Bytes block = numbered(125, 5);
    std::copy(block.begin(), block.end(), rig.model().addressBlock().begin());

    const Bytes buf = sendBuf();
    rig.unit->SendCommand(Read, buf, 0);

    // Sent: data report 0 without words, follow-ups 1 and 2.
    const auto& received = rig.model().received();
    QCOMPARE(received.size(), size_t(3));
    Bytes dataReport0(65, 0);
    dataReport0[1] = 0x01;
    dataReport0[2] = 0x20;
    QCOMPARE(received[0], dataReport0);
    for (uint8_t k : {1, 2}) {
        Bytes followUp = dataReport0;
        followUp[4] = k;
        QCOMPARE(received[k], followUp);
    }
    // Answered 29, 29, 5 words with T = 63: a 132-byte data frame.
    QCOMPARE(rig.unit->FrameLength, 132);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    QVERIFY(rig.recorder.senderWasUnit);
    const Bytes& frame = rig.lastFrame();
    QCOMPARE(head(frame, 4), (Bytes{0x01, 0x20, 0x00, 0x3F}));
    QVERIFY(std::equal(block.begin(), block.end(), frame.begin() + 4));
    QCOMPARE(frame[129], 0); // the word's second byte past the block
    QVERIFY(passesCheckin(frame));
    // The answer was collected apart from RxBuffer, which belongs to ShowRead.
    QVERIFY(std::all_of(HIDReader::RxBuffer.begin(), HIDReader::RxBuffer.end(), [](uint8_t b) { return b == 0; }));
}

void tst_SendCommand::writeRoundTrip()
{
    Rig rig;
    QVERIFY(rig.select());
    const Bytes buf = sendBuf();
    rig.unit->SendCommand(Write, buf, 63);

    const auto& received = rig.model().received();
    QCOMPARE(received.size(), size_t(3));
    const int words[] = {29, 29, 5};
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(received[i].size(), size_t(65));
        QCOMPARE(head(received[i], 7), (Bytes{0, 0x01, 0x21, uint8_t(i), 0, 63, uint8_t(words[i])}));
        const size_t bytes = 2 * size_t(words[i]);
        QVERIFY(std::equal(received[i].begin() + 7, received[i].begin() + 7 + std::ptrdiff_t(bytes),
                           buf.begin() + std::ptrdiff_t(58 * i)));
        QVERIFY(std::all_of(received[i].begin() + 7 + std::ptrdiff_t(bytes), received[i].end(),
                            [](uint8_t b) { return b == 0; }));
    }
    QVERIFY(std::equal(rig.model().addressBlock().begin(), rig.model().addressBlock().end(), buf.begin()));
    QCOMPARE(rig.recorder.frames, (std::vector<Bytes>{{0x01, 0x21, 0x00, 0x00, 0x00, 0x22}}));

    // What was written reads back.
    rig.unit->SendCommand(Read, buf, 0);
    QVERIFY(std::equal(buf.begin(), buf.begin() + 125, rig.lastFrame().begin() + 4));
}

void tst_SendCommand::endings_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<Bytes>("frameHead");
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<int>("fetches");

    const Bytes readHead{0x01, 0x20, 0x00, 0x3F};
    const Bytes writeFrame{0x01, 0x21, 0x00, 0x00, 0x00, 0x22};
    const Bytes error{0xFF, 0xFF, 0x00, 0x00};
    auto none = [](VirtualInstrument&) {};

    QTest::newRow("answer of 10 words in one report: N 10, 26 bytes")
        << Setup([](VirtualInstrument& m) { m.setAnswer(0x0130, std::vector<uint16_t>(10, 0x0A0B)); })
        << 0x0130 << 0 << 26 << Bytes{0x01, 0x30, 0x00, 0x0A, 0x0A, 0x0B} << 1 << 1;
    QTest::newRow("measurement answer 0x0107: measurement frame, C 72")
        << Setup(none) << 0x0107 << 0 << 77 << Bytes{5, 4, 3, 2, 1, 0, 0, 0, 0, 1, 0x00, 0x12} << 2 << 2;
    QTest::newRow("unknown command: echo without words") << Setup(none) << 0x0999 << 0 << 6
                                                         << Bytes{0x09, 0x99, 0x00, 0x00, 0x00, 0xA2} << 1 << 1;
    QTest::newRow("wrong echo: carried as the command word")
        << Setup([](VirtualInstrument& m) { m.faults().echo = 0x0999; }) << int(Read) << 0 << 132
        << Bytes{0x09, 0x99, 0x00, 0x3F} << 3 << 3;
    QTest::newRow("FF FF echo: error frame 4 whatever came")
        << Setup([](VirtualInstrument& m) { m.faults().echo = 0xFFFF; }) << int(Read) << 0 << 4 << error << 3 << 3;
    QTest::newRow("middle data report busy for 5 polls")
        << Setup([](VirtualInstrument& m) { m.faults().busyAt = 1; m.faults().busyPolls = 5; })
        << int(Write) << 63 << 6 << writeFrame << 3 << 8;
    QTest::newRow("last data report busy for 5 polls")
        << Setup([](VirtualInstrument& m) { m.faults().busyAt = 2; m.faults().busyPolls = 5; })
        << int(Write) << 63 << 6 << writeFrame << 3 << 8;
    QTest::newRow("every report busy for 2 polls")
        << Setup([](VirtualInstrument& m) { m.faults().busyPolls = 2; }) << int(Read) << 0 << 132 << readHead << 3 << 9;
    QTest::newRow("fetches fail: zeroed report, frame 00 00 00 00 00 00")
        << Setup([](VirtualInstrument& m) { m.faults().failGets = true; }) << int(Read) << 0 << 6
        << Bytes{0, 0, 0, 0, 0, 0} << 1 << 1;
    QTest::newRow("sets fail: the instrument hears nothing")
        << Setup([](VirtualInstrument& m) { m.faults().failSets = true; }) << int(Write) << 63 << 6
        << Bytes{0, 0, 0, 0, 0, 0} << 0 << 3;
    // Bounds.
    QTest::newRow("byte 4 of 40: 29 words taken a report, N 87")
        << Setup([](VirtualInstrument& m) { m.faults().countByte = 40; }) << int(Read) << 0 << 180
        << Bytes{0x01, 0x20, 0x00, 0x57} << 3 << 3;
    QTest::newRow("T 255 forever: 255 follow-ups, then failed")
        << Setup([](VirtualInstrument& m) { m.faults().total = 255; }) << int(Read) << 0 << 6 << error << 256 << 256;
    QTest::newRow("T 255 forever with 29 words each: 255 follow-ups, then failed")
        << Setup([](VirtualInstrument& m) { m.faults().total = 255; m.faults().fillPastEnd = true; })
        << int(Read) << 0 << 6 << error << 256 << 256;
    QTest::newRow("T 200, more than ever comes: 255 follow-ups, then failed")
        << Setup([](VirtualInstrument& m) { m.faults().total = 200; }) << int(Read) << 0 << 6 << error << 256 << 256;
    // 58 + 58 + 10 bytes of the answer, then 58 filler bytes a report until 400.
    QTest::newRow("T 200 with filler words: complete after 7 follow-ups")
        << Setup([](VirtualInstrument& m) { m.faults().total = 200; m.faults().fillPastEnd = true; })
        << int(Read) << 0 << 422 << Bytes{0x01, 0x20, 0x00, 0xD0} << 8 << 8;
}

void tst_SendCommand::endings()
{
    QFETCH(Setup, setup);
    QFETCH(int, command);
    QFETCH(int, words);
    QFETCH(int, frameLength);
    QFETCH(Bytes, frameHead);
    QFETCH(int, reportsSent);
    QFETCH(int, fetches);

    Rig rig;
    QVERIFY(rig.select());
    setup(rig.model());
    rig.unit->SendCommand(uint16_t(command), sendBuf(), uint16_t(words));

    QCOMPARE(rig.unit->FrameLength, frameLength);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    QCOMPARE(head(rig.lastFrame(), frameHead.size()), frameHead);
    QCOMPARE(int(rig.model().received().size()), reportsSent);
    QCOMPARE(rig.model().fetchCount(), fetches);
    const Bytes& frame = rig.lastFrame();
    const bool dataFrame = frame[0] != 0xFF && frame[0] != 0x05 && frameLength == 2 * (frame[2] << 8 | frame[3]) + 6;
    if (dataFrame)
        QVERIFY(passesCheckin(frame)); // every data frame carries its checksum
}

// Two exchanges in a row, the second answer shorter or longer than the
// first: the second frame is exactly its own answer, with no byte of the
// first one (each exchange collects into a buffer of its own that is not
// cleared, and reads only what it collected).
void tst_SendCommand::successiveAnswers_data()
{
    QTest::addColumn<int>("firstWords");
    QTest::addColumn<int>("secondWords");
    QTest::newRow("60 words (3 reports), then 10 (1 report)") << 60 << 10;
    QTest::newRow("60 words, then 30 (2 reports, the second with 1 word)") << 60 << 30;
    QTest::newRow("60 words, then none") << 60 << 0;
    QTest::newRow("10 words, then 60") << 10 << 60;
}

void tst_SendCommand::successiveAnswers()
{
    QFETCH(int, firstWords);
    QFETCH(int, secondWords);
    Rig rig;
    QVERIFY(rig.select());
    rig.model().setAnswer(0x0130, std::vector<uint16_t>(size_t(firstWords), 0xA5A5));
    std::vector<uint16_t> second;
    for (int i = 0; i < secondWords; ++i)
        second.push_back(uint16_t(0x0100 + i));
    rig.model().setAnswer(0x0131, second);

    rig.unit->SendCommand(0x0130, sendBuf(), 0);
    QCOMPARE(rig.unit->FrameLength, 2 * firstWords + 6);
    rig.unit->SendCommand(0x0131, sendBuf(), 0);

    Bytes expected{0x01, 0x31, 0x00, uint8_t(secondWords)};
    for (uint16_t w : second) {
        expected.push_back(uint8_t(w >> 8));
        expected.push_back(uint8_t(w));
    }
    const uint16_t sum = std::accumulate(expected.begin(), expected.end(), uint16_t{0},
                                         [](uint16_t a, uint8_t b) { return uint16_t(a + b); });
    expected.push_back(uint8_t(sum >> 8));
    expected.push_back(uint8_t(sum));
    QCOMPARE(rig.unit->FrameLength, int(expected.size()));
    QCOMPARE(rig.lastFrame(), expected);
}

void tst_SendCommand::outputReportLengths_data()
{
    QTest::addColumn<int>("outLen");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<int>("frameLength");
    QTest::newRow("8 bytes: no word fits, nothing sent") << 8 << int(Write) << 63 << 0 << 6;
    QTest::newRow("capabilities missing (0): nothing sent") << 0 << int(Read) << 0 << 0 << 6;
    QTest::newRow("519 bytes: 256 words, byte 6 overflows, nothing sent") << 519 << int(Write) << 63 << 0 << 6;
    QTest::newRow("1024 bytes: refused the same") << 1024 << int(Read) << 0 << 0 << 6;
    QTest::newRow("9 bytes: one word a report, 64 data reports") << 9 << int(Write) << 63 << 64 << 6;
    QTest::newRow("518 bytes: 255 words a report, one data report") << 518 << int(Write) << 63 << 1 << 6;
    QTest::newRow("518 bytes: read with follow-ups") << 518 << int(Read) << 0 << 3 << 132;
}

void tst_SendCommand::outputReportLengths()
{
    QFETCH(int, outLen);
    QFETCH(int, command);
    QFETCH(int, words);
    QFETCH(int, reportsSent);
    QFETCH(int, frameLength);

    Rig rig({tormel("Tormel7", outLen)});
    QVERIFY(rig.select());
    rig.unit->Frame[4] = 0xAB; // left by an earlier frame
    rig.unit->Frame[5] = 0xCD;
    const Bytes buf = sendBuf();
    rig.unit->SendCommand(uint16_t(command), buf, uint16_t(words));

    QCOMPARE(int(rig.model().received().size()), reportsSent);
    for (const Bytes& report : rig.model().received())
        QCOMPARE(int(report.size()), outLen);
    QCOMPARE(rig.unit->FrameLength, frameLength);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    if (reportsSent == 0) {
        QCOMPARE(rig.lastFrame(), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0xAB, 0xCD}));
        QCOMPARE(rig.model().fetchCount(), 0);
    } else if (command == Write) {
        QVERIFY(std::equal(rig.model().addressBlock().begin(), rig.model().addressBlock().end(), buf.begin()));
    }
}

void tst_SendCommand::noCurrentDevice()
{
    Rig rig;
    QVERIFY(rig.select());
    rig.unit->ReleaseDevice();
    rig.unit->Frame[4] = 0x12;
    rig.unit->Frame[5] = 0x34;
    rig.unit->SendCommand(Read, sendBuf(), 0);
    QCOMPARE(rig.unit->FrameLength, 6);
    QCOMPARE(rig.recorder.frames, (std::vector<Bytes>{{0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34}}));
    QVERIFY(rig.model().received().empty());
}

// Frame is zero until written, also where the storage it gets was written
// all over before (another unit's Frame, a block of that size since): an
// error frame shows the bytes after its four as they are, and a fresh unit's
// first shows zeros there.
void tst_SendCommand::freshFrameIsZero()
{
    {
        Rig earlier;
        std::fill(earlier.unit->Frame.begin(), earlier.unit->Frame.end(), 0xEE);
    }
    { std::vector<uint8_t> dirty(HIDReader::FrameSize, 0xEE); }
    Rig rig;
    QCOMPARE(rig.unit->Frame.size(), size_t(HIDReader::FrameSize));
    QVERIFY(std::all_of(rig.unit->Frame.begin(), rig.unit->Frame.end(), [](uint8_t b) { return b == 0; }));
    QVERIFY(rig.select());
    rig.unit->ReleaseDevice();
    rig.unit->SendCommand(Read, sendBuf(), 0);
    QCOMPARE(rig.recorder.frames, (std::vector<Bytes>{{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}}));
}

void tst_SendCommand::currentDeviceNotPluggedIn()
{
    // B goes away while A is current: the rebuild is skipped, B stays listed
    // with its flag false and can still be made current.
    Rig rig({tormel("A"), tormel("B")});
    QVERIFY(rig.select("A"));
    rig.sim->unplug(rig.instruments[1]->devicePtr());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.unit->deviceAt(1)->pluggedIn(), WaitMs);
    QVERIFY(rig.unit->SelectDevice("B"));
    rig.unit->FrameLength = 99;
    rig.unit->SendCommand(Read, sendBuf(), 0);
    QCOMPARE(rig.unit->FrameLength, 0);
    QVERIFY(rig.recorder.frames.empty());
}

void tst_SendCommand::noSubscriber()
{
    Rig rig;
    QVERIFY(rig.select());
    rig.unit->OnData = lydrano::hid::TNotifyEvent();
    rig.unit->SendCommand(Read, sendBuf(), 0);
    QCOMPARE(rig.unit->FrameLength, 132);
    QCOMPARE(rig.unit->Frame[3], 0x3F);
}

void tst_SendCommand::payloadShorterThanWords()
{
    Rig rig;
    QVERIFY(rig.select());
    const Bytes tenBytes(10, 0x55); // on the heap, exactly: a read past it trips the sanitizer
    rig.unit->SendCommand(Write, tenBytes, 63);
    QCOMPARE(rig.unit->FrameLength, 6);
    QCOMPARE(head(rig.lastFrame(), 4), (Bytes{0xFF, 0xFF, 0x00, 0x00}));
    QVERIFY(rig.model().received().empty());

    rig.unit->SendCommand(Write, tenBytes, 5); // exactly the bytes given
    QCOMPARE(rig.model().received().size(), size_t(1));
    QCOMPARE(rig.unit->FrameLength, 6);
    QCOMPARE(head(rig.lastFrame(), 2), (Bytes{0x01, 0x21}));
}

void tst_SendCommand::unplugDuringBusyWait()
{
    Rig rig;
    QVERIFY(rig.select());
    auto& model = rig.model();
    model.faults().busyPolls = 300;       // would take 6 s if it came to that
    model.faults().unplugAfterTransfers = 2; // the set, then the first (busy) fetch
    rig.instruments[0]->onUnplugged = [&] {
        rig.unit->HidCtl->rescan();
        rig.unit->HidCtlDeviceChange(nullptr);
    };
    rig.unit->SendCommand(Read, sendBuf(), 0);

    QCOMPARE(rig.unit->FrameLength, 6);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    QCOMPARE(head(rig.lastFrame(), 4), (Bytes{0xFF, 0xFF, 0x00, 0x00}));
    QCOMPARE(model.fetchCount(), 1);
    QVERIFY(!rig.unit->CurrentDevice);
    QCOMPARE(rig.unit->DevListBox->count(), 0);
}

void tst_SendCommand::handlerRefusesFrame()
{
    Rig rig;
    QVERIFY(rig.select());
    rig.recorder.throwsLeft = 1;
    rig.unit->SendCommand(Read, sendBuf(), 0);

    QCOMPARE(rig.recorder.frames.size(), size_t(2));
    QCOMPARE(rig.recorder.frames[0].size(), size_t(132));
    // The error frame over the refused one: bytes 4-5 are those it left.
    const Bytes& refused = rig.recorder.frames[0];
    QCOMPARE(rig.recorder.frames[1], (Bytes{0xFF, 0xFF, 0x00, 0x00, refused[4], refused[5]}));
    QCOMPARE(rig.unit->FrameLength, 6);
}

void tst_SendCommand::handlerRefusesErrorFrameToo()
{
    Rig rig;
    QVERIFY(rig.select());
    rig.recorder.throwsLeft = 2;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.unit->SendCommand(Read, sendBuf(), 0));
    QCOMPARE(rig.recorder.frames.size(), size_t(2));
    QCOMPARE(rig.unit->FrameLength, 6);

    // The failure path's own raise is not caught either.
    rig.recorder.throwsLeft = 1;
    rig.unit->ReleaseDevice();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.unit->SendCommand(Read, sendBuf(), 0));
    QCOMPARE(rig.recorder.frames.size(), size_t(3));
}

void tst_SendCommand::otherDeviceMadeCurrentDuringWait()
{
    Rig rig({tormel("A"), tormel("B")});
    QVERIFY(rig.select("A"));
    rig.model(0).faults().busyAt = 0;
    rig.model(0).faults().busyPolls = 3;
    QTimer::singleShot(0, rig.unit.get(), [&] { QVERIFY(rig.unit->SelectDevice("B")); });
    rig.unit->SendCommand(Write, sendBuf(), 63);

    // Data report 0 went to A; its poll and the rest of the exchange to B.
    QCOMPARE(rig.model(0).received().size(), size_t(1));
    QCOMPARE(rig.model(0).fetchCount(), 1);
    QCOMPARE(rig.model(1).received().size(), size_t(2));
    QCOMPARE(rig.model(1).received()[0][3], 1);
    QCOMPARE(rig.model(1).received()[1][3], 2);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
}

void tst_SendCommand::nestedExchangeInWait()
{
    Rig rig;
    QVERIFY(rig.select());
    rig.model().faults().busyAt = 0; // the write's first data report
    rig.model().faults().busyPolls = 3;
    const Bytes buf = sendBuf();
    QTimer::singleShot(0, rig.unit.get(), [&] { rig.unit->SendCommand(Read, buf, 0); });
    rig.unit->SendCommand(Write, buf, 63);

    // The read ran whole inside the write's first wait, then the write went on.
    QCOMPARE(rig.recorder.frames.size(), size_t(2));
    QCOMPARE(rig.recorder.frames[0].size(), size_t(132));
    QCOMPARE(head(rig.recorder.frames[0], 2), (Bytes{0x01, 0x20}));
    QVERIFY(passesCheckin(rig.recorder.frames[0]));
    QCOMPARE(rig.recorder.frames[1], (Bytes{0x01, 0x21, 0x00, 0x00, 0x00, 0x22}));
    std::vector<int> order; // byte 1-2 and 3-4 of every report, as the instrument got them
    for (const Bytes& r : rig.model().received())
        order.push_back(r[2] << 16 | r[3] << 8 | r[4]);
    QCOMPARE(order, (std::vector<int>{0x210000, 0x200000, 0x200001, 0x200002, 0x210100, 0x210200}));
}

// Another listed device sends a report of its own while the instrument is
// busy between two parts of the answer: ShowRead appends it to RxBuffer, and
// the answer stays what the instrument sent.
void tst_SendCommand::unsolicitedReportDuringTheAnswer()
{
    Rig rig({tormel("A"), tormel("B")});
    QVERIFY(rig.select("A"));
    const Bytes block = numbered(125, 7);
    std::copy(block.begin(), block.end(), rig.model(0).addressBlock().begin());
    rig.model(0).faults().busyAt = 1; // follow-up request 1: after part 0 was collected
    rig.model(0).faults().busyPolls = 5;
    const int rxPos = rig.unit->RxPos;
    bool appendedInPause = false;
    QTimer::singleShot(0, rig.unit.get(), [&] {
        rig.instruments[1]->device().pushInputReport({0, 0x00, 0x00, 0x02, 0x02, 'Z', 'Z', 'Z', 'Z'});
        appendedInPause = QTest::qWaitFor([&] { return rig.unit->RxPos == rxPos + 4; }, WaitMs);
    });
    rig.unit->SendCommand(Read, sendBuf(), 0);

    QVERIFY(appendedInPause);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(HIDReader::RxBuffer.data()) + rxPos, 4), QByteArray("ZZZZ"));
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    const Bytes& frame = rig.lastFrame();
    QCOMPARE(frame.size(), size_t(132));
    QCOMPARE(Bytes(frame.begin() + 4, frame.begin() + 129), block);
    QVERIFY(passesCheckin(frame));
}

void tst_SendCommand::stopRequested_data()
{
    QTest::addColumn<int>("stopAtFetch"); // 0: before the exchange starts
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<int>("fetches");
    // Each output report is answered busy 5 times: data report i is polled
    // by fetches 6i + 1 .. 6i + 6.
    QTest::newRow("before the first report: nothing sent") << 0 << 0 << 0;
    QTest::newRow("in a pause of data report 0: every data report still sent") << 3 << 3 << 13;
    QTest::newRow("in a pause of data report 1: every data report still sent") << 8 << 3 << 13;
    QTest::newRow("in a pause of the last data report's poll: nothing more") << 15 << 3 << 15;
}

// A stop asked for before data report 0 sends nothing; one asked for later
// is taken only once the last data report is out, at the next pause of the
// answer's polls: no further output report, no further fetch, the error
// frame of length 6 and OnData. The instrument stores each data report as
// it comes, so a write stopped between them would leave its block part new.
void tst_SendCommand::stopRequested()
{
    QFETCH(int, stopAtFetch);
    QFETCH(int, reportsSent);
    QFETCH(int, fetches);
    Rig rig;
    QVERIFY(rig.select());
    VirtualInstrument& model = rig.model();
    model.faults().busyPolls = 5;
    model.faults().storeEachDataReport = true;
    const Bytes old = numbered(125, 1);
    std::copy(old.begin(), old.end(), model.addressBlock().begin());
    std::array<uint8_t, 1025> payload{};
    const Bytes lines = numbered(126, 100);
    std::copy(lines.begin(), lines.end(), payload.begin());
    lydrano::link::PumpWaiter waiter([&] { return model.fetchCount() >= stopAtFetch; });
    rig.unit->SendCommand(Write, payload, 63, waiter);

    QCOMPARE(int(model.received().size()), reportsSent);
    QCOMPARE(model.fetchCount(), fetches);
    QCOMPARE(rig.recorder.frames.size(), size_t(1));
    QCOMPARE(head(rig.lastFrame(), 4), (Bytes{0xFF, 0xFF, 0x00, 0x00}));
    QCOMPARE(rig.unit->FrameLength, 6);
    const Bytes stored(model.addressBlock().begin(), model.addressBlock().end());
    QCOMPARE(stored, reportsSent == 0 ? old : Bytes(lines.begin(), lines.begin() + 125));
}

void tst_SendCommand::msecDelayHandlesEvents_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("timerMs");
    QTest::addColumn<bool>("inQueuedCall"); // the wait runs in a queued call made before the queued event
    QTest::addColumn<int>("nestedMs"); // the timer's handler waits this long itself (-1: not at all)
    QTest::newRow("0 ms: one pass handles what is queued") << 0 << -1 << false << -1;
    QTest::newRow("30 ms: queued events and a timer at 10 ms") << 30 << 10 << false << -1;
    QTest::newRow("0 ms in a queued call: the call queued after it") << 0 << -1 << true << -1;
    QTest::newRow("30 ms in a queued call: the call queued after it") << 30 << -1 << true << -1;
    // The inner wait's wake-up comes before the outer one's deadline.
    QTest::newRow("30 ms with a 5 ms wait nested at 10 ms: both last their time") << 30 << 10 << false << 5;
    // The outer wait's deadline passes while the inner one still runs.
    QTest::newRow("30 ms with a 40 ms wait nested at 10 ms: both last their time") << 30 << 10 << false << 40;
}

void tst_SendCommand::msecDelayHandlesEvents()
{
    QFETCH(int, ms);
    QFETCH(int, timerMs);
    QFETCH(bool, inQueuedCall);
    QFETCH(int, nestedMs);
    virtualTime_.reset(); // this one waits for real
    Rig rig;
    bool queued = false;
    bool timer = false;
    qint64 nestedWaitedMs = -1;
    bool queuedAtEnd = false;
    qint64 waitedMs = -1;
    const auto wait = [&] {
        QElapsedTimer elapsed;
        elapsed.start();
        rig.unit->MSecDelay(uint16_t(ms));
        waitedMs = elapsed.elapsed();
        queuedAtEnd = queued;
    };
    if (inQueuedCall)
        QMetaObject::invokeMethod(rig.unit.get(), wait, Qt::QueuedConnection);
    QMetaObject::invokeMethod(rig.unit.get(), [&] { queued = true; }, Qt::QueuedConnection);
    if (timerMs >= 0)
        QTimer::singleShot(timerMs, rig.unit.get(), [&] {
            timer = true;
            if (nestedMs >= 0) {
                QElapsedTimer elapsed;
                elapsed.start();
                rig.unit->MSecDelay(uint16_t(nestedMs));
                nestedWaitedMs = elapsed.elapsed();
            }
        });
    if (inQueuedCall)
        QTRY_VERIFY(waitedMs >= 0);
    else
        wait();
    QVERIFY(queuedAtEnd);
    QVERIFY(waitedMs >= ms); // more than ms have passed at the end
    if (timerMs >= 0)
        QVERIFY(timer);
    if (nestedMs >= 0)
        QVERIFY(nestedWaitedMs >= nestedMs);
}

void tst_SendCommand::busyGivesUpAfter300Polls()
{
    // Data reports 1 and 2 of a write stay busy: each poll gives up after 300
    // attempts, report 2 is still sent, and the last poll's busy state makes
    // the error frame of length 4.
    Rig rig;
    QVERIFY(rig.select());
    rig.model().faults().busyAt = 1;
    rig.model().faults().busyReports = 2;
    rig.model().faults().busyPolls = 1000;
    rig.unit->SendCommand(Write, sendBuf(), 63);
    QCOMPARE(virtualTime_->elapsedMs(), uint64_t(600 * 20)); // a 20 ms pause after each busy answer

    QCOMPARE(rig.model().received().size(), size_t(3));
    QCOMPARE(rig.model().fetchCount(), 1 + 300 + 300);
    QCOMPARE(rig.unit->FrameLength, 4);
    QCOMPARE(rig.recorder.frames, (std::vector<Bytes>{{0xFF, 0xFF, 0x00, 0x00}}));
}

namespace {

// The exchange's waiter in the library rows: virtual time, and on request a
// stop asked for or a handler failing in the first pause.
class ScriptedClock : public lydrano::testing::VirtualClock {
public:
    bool stopInPause = false;
    bool failInPause = false;

    void pause(uint16_t ms) override
    {
        VirtualClock::pause(ms);
        if (failInPause)
            throw std::runtime_error("handler failed in the pause");
    }
    bool stopRequested() override { return stopInPause && pauses() > 0; }
};

using Answer = lydrano::link::Answer;
using Failure = lydrano::link::Failure;
using ClockSetup = std::function<void(Rig&, ScriptedClock&)>;

} // namespace

Q_DECLARE_METATYPE(ClockSetup)

void tst_SendCommand::failuresAsValues_data()
{
    QTest::addColumn<int>("outLen");
    QTest::addColumn<ClockSetup>("setup");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("failure"); // -1: an answer of kind answerKind
    QTest::addColumn<int>("answerKind");
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<int>("reach"); // how far the data reports got, on a failure

    using lydrano::link::Reach;
    auto none = [](Rig&, ScriptedClock&) {};
    const int answer = -1;
    const int all = int(Reach::All);
    const int nothing = int(Reach::Nothing);
    QTest::newRow("read: data answer of 126 bytes") << 65 << ClockSetup(none) << 0 << answer
                                                    << int(Answer::Kind::Data) << 3 << all;
    QTest::newRow("busy past 300 polls: busy answer")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.model().faults().busyPolls = 1000; }) << 0 << answer
        << int(Answer::Kind::Busy) << 1 << all;
    QTest::newRow("no device") << 65 << ClockSetup(none) << 0 << int(Failure::NoDevice) << 0 << 0 << nothing;
    QTest::newRow("output report of 8 bytes")
        << 8 << ClockSetup(none) << 0 << int(Failure::RefusedLength) << 0 << 0 << nothing;
    QTest::newRow("words past the payload")
        << 65 << ClockSetup(none) << 600 << int(Failure::PayloadTooShort) << 0 << 0 << nothing;
    QTest::newRow("T 255 forever")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.model().faults().total = 255; }) << 0
        << int(Failure::TooManyFollowUps) << 0 << 256 << all;
    QTest::newRow("stop asked in the first pause: every data report still goes out")
        << 65 << ClockSetup([](Rig& r, ScriptedClock& c) { r.model().faults().busyPolls = 5; c.stopInPause = true; })
        << 63 << int(Failure::StoppedUnanswered) << 0 << 3 << all;
    QTest::newRow("a handler fails in the first pause")
        << 65 << ClockSetup([](Rig& r, ScriptedClock& c) { r.model().faults().busyPolls = 5; c.failInPause = true; })
        << 63 << int(Failure::WaitFailed) << 0 << 1 << int(Reach::Part);
    QTest::newRow("the device object fails in a fetch")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) {
               r.instruments[0]->device().onGetInputReport = [](std::span<uint8_t>) -> int {
                   throw std::runtime_error("device failed");
               };
           })
        << 0 << int(Failure::TransferFailed) << 0 << 1 << all;
    QTest::newRow("held by another program: nothing sent")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.instruments[0]->device().description().heldElsewhere = true; })
        << 63 << int(Failure::InUse) << 0 << 0 << nothing;
    QTest::newRow("input reports of 10 bytes: the answer is short")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.model().faults().inputReportBytes = 10; }) << 0
        << int(Failure::ShortReport) << 0 << 1 << all;
    QTest::newRow("input reports of 3 bytes: every data report goes out, the answer is short")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.model().faults().inputReportBytes = 3; }) << 63
        << int(Failure::ShortReport) << 0 << 3 << all;
    QTest::newRow("an acknowledgement of 5 bytes is whole")
        << 65 << ClockSetup([](Rig& r, ScriptedClock&) { r.model().faults().inputReportBytes = 5; }) << 63 << answer
        << int(Answer::Kind::Data) << 3 << all;
}

// The library's exchange on its own: each ending comes back as a value,
// nothing as an exception; the device is held for the exchange alone.
void tst_SendCommand::failuresAsValues()
{
    QFETCH(int, outLen);
    QFETCH(ClockSetup, setup);
    QFETCH(int, words);
    QFETCH(int, failure);
    QFETCH(int, answerKind);
    QFETCH(int, reportsSent);
    QFETCH(int, reach);

    Rig rig({tormel("Tormel7", outLen)});
    QVERIFY(rig.select());
    ScriptedClock clock;
    setup(rig, clock);
    lydrano::platform::HidDevice* device = failure == int(Failure::NoDevice) ? nullptr : rig.unit->CurrentDevice;
    const uint16_t command = words == 63 ? Write : Read;
    const lydrano::link::ExchangeResult result =
        lydrano::link::CommandExchange(device, clock).run(command, sendBuf(), uint16_t(words));

    QCOMPARE(int(rig.model().received().size()), reportsSent);
    QVERIFY(rig.recorder.frames.empty()); // the library raises nothing
    QVERIFY(!rig.instruments[0]->device().locked());
    if (failure >= 0) {
        QVERIFY(result.failed());
        QCOMPARE(int(result.failure()), failure);
        QCOMPARE(int(result.reach()), reach);
        return;
    }
    QVERIFY(!result.failed());
    QCOMPARE(rig.instruments[0]->device().lockCount(), 1);
    QCOMPARE(int(result.answer()->kind), answerKind);
    QCOMPARE(result.answer()->echo, command);
    if (answerKind == int(Answer::Kind::Data))
        QCOMPARE(result.answer()->bytes.size(), command == Read ? size_t(126) : size_t(0));
}

QTEST_MAIN(tst_SendCommand)
#include "tst_sendcommand.moc"
