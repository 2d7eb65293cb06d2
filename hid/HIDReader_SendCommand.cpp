// The command exchange of the HID window: SendCommand and its pacing wait.
//
// One exchange, all on the main thread, all through CurrentDevice (read again
// for every report transfer, since a wait may change or clear it):
//   1. the data reports 0..L of the command, each followed by a poll of up to
//      300 fetches with a 20 ms wait after every busy one;
//   2. the collection: the report that ended the last poll is the first part
//      of the answer; follow-up request k = 1, 2, ... while the instrument
//      announces more (2 x T > bytes collected, or T = 255);
//   3. the frame (ResponseFrame.h) from the last report fetched, then OnData.
// The bytes are built and judged by the pure functions of Reports.h and
// ResponseFrame.h; this file only moves them and decides the ending.
//
// Bounds, beyond the 300 polls per output report:
//   * at most MaxFollowUps follow-up requests (see there);
//   * at most 256 x 58 answer bytes, what the first report and the follow-ups
//     can carry (appendAnswer; a 16-bit length word holds more);
//   * a report's byte 4 above 29 gives the 29 words that fit (readInputReport);
//   * W must be 1 to 255: below, no word fits; above, byte 6 cannot hold h;
//   * 2 x words must lie inside the payload given.
// Reaching one of them is a failed exchange: error frame of length 6.
//
// The answer is collected in a buffer of the exchange's own, not in the
// unit's RxBuffer: ShowRead appends every unsolicited report there, at any
// pause, and such words landing among the answer would pass the frame's
// checksum, which is computed over what was collected. A nested exchange
// (run in a pause of this one) has its own buffer as well.
//
// The caller may ask the exchange to stop (stopRequested): it is tested
// before every output report and after every pause, and a stop ends the
// exchange as failed. That leaves the instrument in no state a later command
// cannot start from: every command begins with data report 0, which makes
// the instrument drop a command whose data reports were cut short, and it
// answers a follow-up request only for the command it ran last.

#include "HIDReader.h"

#include "MessagePump.h"
#include "protocol/Reports.h"
#include "protocol/ResponseFrame.h"

#include <array>
#include <vector>

namespace HIDReader {

namespace {

using namespace hidprotocol;
using hidplatform::HidDevice;

constexpr int PollAttempts = 300;
constexpr uint16_t PollPauseMs = 20;

// Follow-up request k carries k's low 8 bits in byte 4. Request 256 would
// carry 0 there, and its bytes (00 cmd cmd 00 00 00 00 ...) are those of data
// report 0 without words: the instrument would take it as the command sent
// anew, not as a request for more. So 255 requests are all the protocol can
// ask for unambiguously; an instrument that still announces more after them
// (T = 255 forever, or a T above what ever comes) ends the exchange as
// failed. With at most 29 words a report this also keeps the answer within
// 256 x 58 = 14848 bytes, far inside a 16-bit length word.
constexpr int MaxFollowUps = 255;
constexpr size_t MaxAnswerCollected = (MaxFollowUps + 1) * 2 * MaxWordsPerInputReport;

// Raised inside the exchange when it cannot go on; caught in SendCommand.
struct ExchangeFailed {};

using InputReport = std::array<uint8_t, InputReportSize>;

struct Poll {
    InputReport report{};
    bool busy = false;
};

class Exchange {
public:
    Exchange(THID_Unit& unit, uint16_t command, std::span<const uint8_t> payload, uint16_t words,
             const THID_Unit::StopQuery& stopRequested)
        : unit_(unit), command_(command), payload_(payload.begin(), payload.end()), words_(words),
          stopRequested_(stopRequested)
    {
    }

    // Runs steps 3 to 9 and returns the length of the frame built in
    // unit.Frame. Throws on any failure.
    int32_t run()
    {
        const int outLen = device().outputReportByteLength();
        const int w = wordsPerReport(outLen);
        if (!usableWordsPerReport(w) || payload_.size() < 2 * size_t{words_})
            throw ExchangeFailed{};
        out_.assign(static_cast<size_t>(outLen), 0);

        Poll last;
        for (const DataReportPlan& plan : planDataReports(words_, w)) {
            if (!buildDataReport(out_, command_, plan, payload_))
                throw ExchangeFailed{};
            last = sendAndPoll();
        }
        const size_t count = collect(last);
        return buildFrame(last, count);
    }

private:
    HidDevice& device() const
    {
        if (!unit_.CurrentDevice)
            throw ExchangeFailed{};
        return *unit_.CurrentDevice;
    }

    // Sets out_ as the output report (its result is not looked at: a set that
    // failed shows in the answer) and polls until the report is taken.
    Poll sendAndPoll()
    {
        stopIfRequested();
        device().setOutputReport(out_);
        Poll poll;
        for (int attempt = 1;; ++attempt) {
            poll.report.fill(0); // a failed fetch reads as this zeroed report
            device().getInputReport(poll.report);
            if (!readInputReport(poll.report, out_).busy)
                return poll;
            unit_.MSecDelay(PollPauseMs);
            stopIfRequested();
            if (attempt == PollAttempts) {
                poll.busy = true;
                return poll;
            }
        }
    }

    void stopIfRequested() const
    {
        if (stopRequested_ && stopRequested_())
            throw ExchangeFailed{};
    }

    // Collects the answer into answer_, asking for more while the instrument
    // announces it; `last` becomes the report that ended the last poll.
    // Returns the count of answer bytes.
    size_t collect(Poll& last)
    {
        size_t count = 0;
        take(last, count);
        for (int k = 1; answerContinues(last.report[3], count); ++k) {
            if (k > MaxFollowUps)
                throw ExchangeFailed{};
            buildFollowUpRequest(out_, command_, k);
            last = sendAndPoll();
            take(last, count);
        }
        return count;
    }

    void take(const Poll& poll, size_t& count)
    {
        if (!appendAnswer(answer_, count, readInputReport(poll.report, out_).answer))
            throw ExchangeFailed{};
    }

    int32_t buildFrame(const Poll& last, size_t count) const
    {
        const uint16_t echo = readInputReport(last.report, out_).echo;
        const std::span<const uint8_t> answer(answer_.data(), count);
        int32_t length = 0;
        if (echo == CMD_MEASUREMENT)
            length = buildMeasurementFrame(unit_.Frame, answer);
        else if (last.busy || echo == 0xFFFF)
            length = writeErrorFrame(unit_.Frame, ErrorFrame::Busy);
        else
            length = buildDataFrame(unit_.Frame, echo, answer.first(count / 2 * 2));
        if (length <= 0)
            throw ExchangeFailed{};
        return length;
    }

    THID_Unit& unit_;
    const uint16_t command_;
    const std::vector<uint8_t> payload_; // the copy taken at the call
    const uint16_t words_;
    const THID_Unit::StopQuery& stopRequested_;
    std::vector<uint8_t> out_;           // the output report being sent, OutLen bytes
    // The answer bytes collected: room for the first report and every
    // follow-up the exchange may ask for, 29 words each.
    std::vector<uint8_t> answer_ = std::vector<uint8_t>(MaxAnswerCollected, 0);
};

void raiseOnData(THID_Unit& unit)
{
    const TNotifyEvent handler = unit.OnData; // the handler may reassign OnData
    if (handler)
        handler(&unit);
}

// The failure path: error frame of length 6 (bytes 4-5 keep what they held),
// then OnData. A failure of the handler here leaves the exchange.
void deliverFailure(THID_Unit& unit)
{
    unit.FrameLength = writeErrorFrame(unit.Frame, ErrorFrame::Failed);
    raiseOnData(unit);
}

} // namespace

void THID_Unit::SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words,
                            const StopQuery& stopRequested)
{
    if (!CurrentDevice) {
        deliverFailure(*this);
        return;
    }
    if (!CurrentDevice->pluggedIn()) {
        FrameLength = 0; // the registry has found it gone: no frame, no event
        return;
    }

    int32_t length = 0;
    try {
        length = Exchange(*this, command, payload, words, stopRequested).run();
    } catch (...) {
        // Every failure inside the exchange (ours, the device object's, a
        // handler's from a nested exchange run in a wait) and a stop the
        // caller asked for end it as failed.
        length = 0;
    }
    if (length <= 0) {
        deliverFailure(*this);
        return;
    }

    FrameLength = length;
    try {
        raiseOnData(*this);
    } catch (...) {
        // The handler refused the frame (e.g. too long for its copy): it gets
        // the error frame instead.
        deliverFailure(*this);
    }
}

void THID_Unit::MSecDelay(uint16_t ms)
{
    MessagePump::msecDelay(ms);
}

} // namespace HIDReader
