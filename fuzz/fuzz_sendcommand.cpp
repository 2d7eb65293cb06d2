// libFuzzer target: the command exchange of the device link
// (lydrano::link::CommandExchange, through the real controller and the sim backend)
// against an instrument whose every input report the fuzz input scripts.
// Its waiter is instant: a pause is one pass of the event loop, counted, not
// waited, so the 300-poll and 255-follow-up bounds take no time.
//
// Input:
//   bytes 0-1  OutLen, high byte first, taken mod 1100 (0, 8 and 519+ included)
//   bytes 2-3  words, high byte first, taken mod 600 (the payload given is a
//              1025-byte buffer, so more than 512 words reach past it)
//   bytes 4-5  command
//   byte 6     flags: 01 sets fail; 02 the waiter asks to stop after the
//              first pause; 04 the first pause fails (a handler run in it throws)
//   7..        input reports, 64 bytes each (the last one zero-padded), served
//              to the fetches in order and from the start again when used up,
//              so a short script describes an instrument that repeats itself
//              (busy, or T = 255, forever). A report whose byte 0 is FF is a
//              failed fetch; one whose byte 0 is 1 to 63 delivers only that
//              many bytes (a short report). Without reports every fetch fails.
// After MaxFetches fetches in one input every further fetch fails, which ends
// the exchange quickly; the 300-poll and 255-follow-up bounds lie below that.
//
// Checked after every run: each output report had OutLen bytes and report ID
// 0; a refused length or payload sent nothing; a failure is one the input can
// cause (a stop or a failed pause only when asked for, never a missing
// device or a failed transfer); a stop came only after every data report
// was sent and sent no follow-up after it; an answer gives a frame inside the 200001-byte
// frame buffer that is an error frame, a data frame whose checksum holds, or a
// measurement frame.

#include "hid/link/Exchange.h"
#include "hid/platform/HidController.h"
#include "hid/protocol/Reports.h"
#include "hid/protocol/ResponseFrame.h"
#include "hid/platform/sim/SimBackend.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using lydrano::link::Failure;

constexpr int MaxFetches = 2000;
constexpr size_t HeaderSize = 7;
constexpr size_t ReportSize = lydrano::protocol::InputReportSize;
constexpr size_t FrameSize = 200001;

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
    int setsAfterPause = 0;
    int dataReports = 0;         // data reports set (byte 4 is 0 in those only)
    int followUpsAfterPause = 0; // follow-up requests set after the first pause
};

Script script;

// The instant waiter, with the stop and the failure the flags ask for.
class ScriptedWaiter : public lydrano::link::Waiter {
public:
    bool stopAfterPause = false;
    bool failPause = false;
    int pauses = 0;

    void pause(uint16_t) override
    {
        QCoreApplication::processEvents();
        ++pauses;
        if (failPause)
            throw std::runtime_error("handler failed in the pause");
    }
    bool stopRequested() override { return stopAfterPause && pauses > 0; }
};

struct Rig {
    std::unique_ptr<QCoreApplication> app;
    std::shared_ptr<lydrano::platform::SimDevice> device;
    std::unique_ptr<lydrano::platform::HidController> controller;
    std::unique_ptr<lydrano::platform::HidDevice> handedOut;
    std::array<uint8_t, FrameSize> frame{};
};

Rig* rig = nullptr;
ScriptedWaiter* waiter = nullptr;

int serveFetch(std::span<uint8_t> report)
{
    if (script.reports.empty() || script.fetches >= MaxFetches)
        return -1;
    ++script.fetches;
    const uint8_t* source = script.reports.data() + script.next;
    script.next = (script.next + ReportSize) % script.reports.size();
    if (source[0] == 0xFF)
        return -1;
    const size_t n = std::min(report.size(), source[0] > 0 && source[0] < ReportSize ? size_t(source[0]) : ReportSize);
    std::copy_n(source, n, report.begin());
    return int(n);
}

bool takeSet(std::span<const uint8_t> report)
{
    ++script.sets;
    const bool followUp = report.size() > 4 && report[4] != 0;
    script.dataReports += followUp ? 0 : 1;
    if (waiter->pauses > 0) {
        ++script.setsAfterPause;
        script.followUpsAfterPause += followUp ? 1 : 0;
    }
    if (int(report.size()) != script.outLen || report.empty() || report[0] != 0)
        ++script.badReports;
    return !script.setsFail;
}

void checkFrame(const std::array<uint8_t, FrameSize>& frame, int32_t length)
{
    FUZZ_CHECK(length > 0 && size_t(length) <= frame.size());
    const bool error = frame[0] == 0xFF && frame[1] == 0xFF && frame[2] == 0 && frame[3] == 0;
    if (length == 4 && error)
        return;
    if (frame[0] == 5 && frame[1] == 4 && frame[2] == 3 && frame[3] == 2 && length >= 5)
        return; // measurement frame: C + 5 with C even, never 2N + 6 for its N of 770
    const int32_t words = frame[2] << 8 | frame[3];
    FUZZ_CHECK(length == 2 * words + 6);
    const std::span<const uint8_t> body(frame.data(), size_t(length) - 2);
    FUZZ_CHECK(lydrano::protocol::checksum(body) == (frame[size_t(length) - 2] << 8 | frame[size_t(length) - 1]));
}

void checkFailure(Failure failure, int w, uint16_t words)
{
    const bool refused = !lydrano::protocol::usableWordsPerReport(w) || words > 512;
    FUZZ_CHECK(refused == (failure == Failure::RefusedLength || failure == Failure::PayloadTooShort));
    FUZZ_CHECK(failure != Failure::NoDevice && failure != Failure::TransferFailed && failure != Failure::InUse);
    // The stop is asked for only after a pause, so never before data report 0.
    FUZZ_CHECK(failure != Failure::Stopped);
    if (failure == Failure::StoppedUnanswered)
        FUZZ_CHECK(waiter->stopAfterPause && script.dataReports == words / w + 1 && script.followUpsAfterPause == 0);
    if (failure == Failure::WaitFailed)
        FUZZ_CHECK(waiter->failPause && waiter->pauses == 1 && script.setsAfterPause == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "fuzz_sendcommand";
    static char* argv[] = {name, nullptr};
    rig = new Rig; // lives to the end of the process
    waiter = new ScriptedWaiter;
    rig->app = std::make_unique<QCoreApplication>(argc, argv);

    auto backend = std::make_unique<lydrano::platform::SimBackend>();
    rig->device = backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = "Tormel7"});
    rig->device->onGetInputReport = serveFetch;
    rig->device->onSetOutputReport = takeSet;
    rig->controller = std::make_unique<lydrano::platform::HidController>(std::move(backend));
    rig->controller->rescan();
    rig->handedOut = rig->controller->checkOutNext();
    if (!rig->handedOut)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize)
        return -1; // not a usable input: keep it out of the corpus

    script = Script{};
    script.outLen = (data[0] << 8 | data[1]) % 1100;
    const auto words = uint16_t((data[2] << 8 | data[3]) % 600);
    const auto command = uint16_t(data[4] << 8 | data[5]);
    const uint8_t flags = data[6];
    script.setsFail = flags & 0x01;
    *waiter = ScriptedWaiter{};
    waiter->stopAfterPause = flags & 0x02;
    waiter->failPause = flags & 0x04;
    script.reports.assign(data + HeaderSize, data + size);
    script.reports.resize((script.reports.size() + ReportSize - 1) / ReportSize * ReportSize, 0);
    rig->device->description().outputReportLength = script.outLen;

    const std::vector<uint8_t> payload(1025, 0x5A); // exactly SendBuf's size: reads past it trip ASan
    lydrano::platform::HidDevice* device = rig->handedOut.get();
    const lydrano::link::ExchangeResult result =
        lydrano::link::CommandExchange(device, *waiter).run(command, payload, words);

    FUZZ_CHECK(script.badReports == 0);
    const int w = lydrano::protocol::wordsPerReport(script.outLen);
    if (result.failed()) {
        checkFailure(result.failure(), w, words);
        if (result.failure() == Failure::RefusedLength || result.failure() == Failure::PayloadTooShort)
            FUZZ_CHECK(script.sets == 0);
        return 0;
    }
    FUZZ_CHECK(lydrano::protocol::usableWordsPerReport(w) && words <= 512);
    FUZZ_CHECK(script.sets <= words / w + 1 + 255);
    FUZZ_CHECK(result.answer()->bytes.size() <= 256 * 2 * lydrano::protocol::MaxWordsPerInputReport);
    checkFrame(rig->frame, lydrano::link::writeAnswerFrame(*result.answer(), rig->frame));
    return 0;
}
