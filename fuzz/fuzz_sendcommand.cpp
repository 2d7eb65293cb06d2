// libFuzzer target: the command exchange (THID_Unit::SendCommand through the
// real controller and the sim backend) against an instrument whose every
// input report the fuzz input scripts.
//
// Input:
//   bytes 0-1  OutLen, high byte first, taken mod 1100 (0, 8 and 519+ included)
//   bytes 2-3  words, high byte first, taken mod 600 (the payload given is a
//              1025-byte buffer, so more than 512 words reach past it)
//   bytes 4-5  command
//   byte 6     flags: 01 sets fail; 02 the OnData handler refuses the first
//              frame; 04 it refuses every frame (the exception then leaves
//              SendCommand, as it should, and is caught here)
//   7..        input reports, 64 bytes each (the last one zero-padded), served
//              to the fetches in order and from the start again when used up,
//              so a short script describes an instrument that repeats itself
//              (busy, or T = 255, forever). A report whose byte 0 is FF is a
//              failed fetch. Without reports every fetch fails.
// After MaxFetches fetches in one input every further fetch fails, which ends
// the exchange quickly; the 300-poll and 255-follow-up bounds lie below that.
//
// The exchange's 20 ms waits would make each run take seconds, so this target
// links its own MessagePump (below) whose wait is a single pass of the event
// loop. The program and the tests link MessagePump.cpp; nothing in the code
// under test changes.
//
// Checked after every run: each output report had OutLen bytes and report ID
// 0; OnData was raised once (twice after a refusal); the frame is an error
// frame, a data frame whose checksum holds, or a measurement frame, and
// FrameLength lies inside Frame.

#include "HIDReader.h"
#include "MessagePump.h"
#include "platform/sim/SimBackend.h"
#include "protocol/Reports.h"
#include "protocol/ResponseFrame.h"

#include <QApplication>
#include <QListWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace MessagePump {

void processPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void msecDelay(uint16_t)
{
    processPending();
}

} // namespace MessagePump

namespace {

using HIDReader::THID_Unit;

constexpr int MaxFetches = 2000;
constexpr size_t HeaderSize = 7;
constexpr size_t ReportSize = 64;

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)

// What one input asks of the instrument, and what the exchange did to it.
struct Script {
    std::vector<uint8_t> reports; // whole 64-byte reports
    size_t next = 0;
    int fetches = 0;
    bool setsFail = false;
    int outLen = 65;
    int badReports = 0; // output reports of the wrong length or report ID
    int sets = 0;
};

Script script;

class Subscriber : public QObject {
public:
    THID_Unit* unit = nullptr;
    std::vector<bool> failureFrames; // per raise: was it the failed exchange's frame
    int refusals = 0;

    void onData(QObject*)
    {
        FUZZ_CHECK(unit->FrameLength > 0 && unit->FrameLength <= HIDReader::FrameSize);
        const auto& f = unit->Frame;
        failureFrames.push_back(unit->FrameLength == 6 && f[0] == 0xFF && f[1] == 0xFF && f[2] == 0 && f[3] == 0);
        if (refusals > 0) {
            --refusals;
            throw std::runtime_error("frame refused");
        }
    }
};

struct Rig {
    std::unique_ptr<QApplication> app;
    std::shared_ptr<hidplatform::SimDevice> device;
    std::unique_ptr<THID_Unit> unit;
    Subscriber subscriber;
};

Rig* rig = nullptr;

bool serveFetch(std::span<uint8_t> report)
{
    if (script.reports.empty() || script.fetches >= MaxFetches)
        return false;
    ++script.fetches;
    const uint8_t* source = script.reports.data() + script.next;
    script.next = (script.next + ReportSize) % script.reports.size();
    if (source[0] == 0xFF)
        return false;
    std::copy_n(source, std::min(report.size(), ReportSize), report.begin());
    return true;
}

bool takeSet(std::span<const uint8_t> report)
{
    ++script.sets;
    if (int(report.size()) != script.outLen || report.empty() || report[0] != 0)
        ++script.badReports;
    return !script.setsFail;
}

void checkFrame(const THID_Unit& unit)
{
    const int32_t length = unit.FrameLength;
    const auto& frame = unit.Frame;
    FUZZ_CHECK(length > 0 && length <= HIDReader::FrameSize);
    const bool error = frame[0] == 0xFF && frame[1] == 0xFF && frame[2] == 0 && frame[3] == 0;
    if (length == 4 || length == 6) {
        if (error)
            return;
    }
    if (frame[0] == 5 && frame[1] == 4 && frame[2] == 3 && frame[3] == 2 && length >= 5)
        return; // measurement frame: C + 5 with C even, never 2N + 6 for its N of 770
    const int32_t words = frame[2] << 8 | frame[3];
    FUZZ_CHECK(length == 2 * words + 6);
    const std::span<const uint8_t> body(frame.data(), size_t(length) - 2);
    FUZZ_CHECK(hidprotocol::checksum(body) == (frame[size_t(length) - 2] << 8 | frame[size_t(length) - 1]));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_sendcommand";
    static char* argv[] = {name, nullptr};
    rig = new Rig; // lives to the end of the process
    rig->app = std::make_unique<QApplication>(argc, argv);

    auto backend = std::make_unique<hidplatform::SimBackend>();
    rig->device = backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = "Tormel7"});
    rig->device->onGetInputReport = serveFetch;
    rig->device->onSetOutputReport = takeSet;
    rig->unit = std::make_unique<THID_Unit>(std::move(backend));
    rig->subscriber.unit = rig->unit.get();
    rig->unit->OnData = TNotifyEvent(&rig->subscriber, &Subscriber::onData);
    while (rig->unit->DevListBox->count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!rig->unit->SelectDevice(QStringLiteral("Tormel7")))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize)
        return -1; // not a usable input: keep it out of the corpus
    THID_Unit& unit = *rig->unit;
    FUZZ_CHECK(unit.CurrentDevice != nullptr);

    script = Script{};
    script.outLen = (data[0] << 8 | data[1]) % 1100;
    const auto words = uint16_t((data[2] << 8 | data[3]) % 600);
    const auto command = uint16_t(data[4] << 8 | data[5]);
    const uint8_t flags = data[6];
    script.setsFail = flags & 0x01;
    script.reports.assign(data + HeaderSize, data + size);
    script.reports.resize((script.reports.size() + ReportSize - 1) / ReportSize * ReportSize, 0);
    rig->device->spec().outputReportLength = script.outLen;

    Subscriber& subscriber = rig->subscriber;
    subscriber.failureFrames.clear();
    const int refusals = (flags & 0x04) ? 2 : (flags & 0x02) ? 1 : 0;
    subscriber.refusals = refusals;

    const std::vector<uint8_t> payload(1025, 0x5A); // exactly SendBuf's size: reads past it trip ASan
    bool escaped = false;
    try {
        unit.SendCommand(command, payload, words);
    } catch (const std::runtime_error&) {
        escaped = true;
    }

    // OnData: once; after a refused frame once more with the failed
    // exchange's frame; a refusal of that frame leaves SendCommand.
    const auto& raised = subscriber.failureFrames;
    if (refusals == 0)
        FUZZ_CHECK(raised.size() == 1 && !escaped);
    else if (raised.at(0))
        FUZZ_CHECK(raised.size() == 1 && escaped);
    else
        FUZZ_CHECK(raised.size() == 2 && raised[1] && escaped == (refusals == 2));

    FUZZ_CHECK(script.badReports == 0);
    const int w = hidprotocol::wordsPerReport(script.outLen);
    if (!hidprotocol::usableWordsPerReport(w) || words > 512) {
        FUZZ_CHECK(script.sets == 0 && raised.at(0));
    } else {
        FUZZ_CHECK(script.sets <= words / w + 1 + 255);
    }
    checkFrame(unit);
    return 0;
}
