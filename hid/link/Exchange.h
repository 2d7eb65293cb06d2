#pragma once
// The command exchange: carries one command and its payload to an instrument
// in output reports and collects the answer from its input reports.
//
// One exchange, on the main thread, through the device that the caller's
// pointer names at each report transfer (read afresh every time, since a
// pause may clear or change it):
//   1. the data reports 0..L of the command, each followed by a poll of up to
//      300 fetches with a 20 ms pause after every busy one;
//   2. the collection: the report that ended the last poll is the first part
//      of the answer; follow-up request k = 1, 2, ... while the instrument
//      announces more (2 x T > bytes collected, or T = 255);
//   3. the result: the answer as the last report fetched left it (a data,
//      measurement or busy answer), or the reason the exchange failed.
// The bytes are built and judged by the pure functions of Reports.h; this
// class only moves them and decides the ending. Errors are values: a failure
// of the device object in a transfer, or of the waiter (a handler run in a
// pause, the stop query), ends the exchange like its own failures do, as a
// Failure; only running out of memory would leave run() as an exception.
//
// Bounds, beyond the 300 polls per output report:
//   * at most MaxFollowUps follow-up requests (see Exchange.cpp);
//   * at most 256 x 58 answer bytes, what the first report and the follow-ups
//     can carry (a 16-bit length word holds more);
//   * a report's byte 4 above 29 gives the 29 words that fit (readInputReport);
//   * W must be 1 to 255: below, no word fits; above, byte 6 cannot hold h;
//   * 2 x words must lie inside the payload given.
//
// The answer is collected in a buffer of the exchange's own: reports that
// devices send on their own (the registry's RxBuffer) never land among the
// answer bytes, whose checksum is computed over what was collected. A nested
// exchange (run in a pause of this one) has its own buffer as well.
//
// A stop (Waiter::stopRequested) is taken before data report 0, when nothing
// has been sent, and once the last data report is out: before every
// follow-up request and after every pause of the answer's polls. Between
// the data reports of one command it is not taken: what an instrument does
// with a command whose data reports stop half way is not known, and one
// that stores each data report as it comes would keep part of a write, so
// once data report 0 is out every data report goes out (each still polled,
// within its 300 fetches). A stop after them may leave a write stored but
// not acknowledged; the result's reach() says how far the sending got.
//
// Only one program talks to an instrument at a time: the exchange holds the
// device for itself (HidDevice::useExclusively) from its first transfer to
// its end, and ends as InUse, before anything is sent, when another program
// holds it.
//
// A fetch that delivers fewer bytes than the report is read as (its header
// and the words it declares: inputReportWhole) is no answer: its missing
// bytes would read as zeros, and a checksum over them passes. While the
// data reports before the last are polled it counts as a failed fetch (the
// zeroed report: not busy, the next data report goes out); in the answer's
// polls it ends the exchange as ShortReport.

#include "hid/link/Waiter.h"

#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace lydrano::platform { class HidDevice; }

namespace lydrano::link {

// Why an exchange delivers no answer.
enum class Failure : uint8_t {
    NoDevice,         // the pointer named no device at a report transfer
    RefusedLength,    // the output report length gives W outside 1..255
    PayloadTooShort,  // 2 x words reach past the payload given
    TooManyFollowUps, // more still announced after MaxFollowUps requests
    AnswerTooLong,    // the answer would pass the collection bound
    TransferFailed,   // the device object failed (threw) in a transfer
    WaitFailed,       // the waiter failed (threw): a handler in a pause, the stop query
    Stopped,          // the waiter asked to stop before anything was sent
    StoppedUnanswered, // the waiter asked to stop after the last data report, before the answer
    InUse,            // another program holds the device: nothing was sent
    ShortReport,      // a fetch in the answer's polls delivered less than the report declares
};

// How far the data reports of the command got before the exchange ended.
enum class Reach : uint8_t {
    Nothing, // no data report was sent
    Part,    // data report 0 and some, not all, of the others
    All,     // every data report (an answer, or a failure after them)
};

// The answer as the last report fetched left it.
struct Answer {
    enum class Kind : uint8_t {
        Data,        // echo and the words collected: a data frame
        Measurement, // echo 01 07: a measurement frame from the bytes collected
        Busy,        // the last poll gave up busy, or the echo is FF FF
    };
    Kind kind = Kind::Data;
    uint16_t echo = 0;          // bytes 1-2 of the last report fetched
    std::vector<uint8_t> bytes; // every answer byte collected, in order
};

class ExchangeResult {
public:
    ExchangeResult(Answer answer) : value_(std::move(answer)) {}
    ExchangeResult(Failure failure, Reach reach) : value_(failure), reach_(reach) {}

    bool failed() const { return std::holds_alternative<Failure>(value_); }
    const Answer* answer() const { return std::get_if<Answer>(&value_); }
    Failure failure() const { return std::get<Failure>(value_); } // only when failed()
    Reach reach() const { return reach_; }

private:
    std::variant<Answer, Failure> value_;
    Reach reach_ = Reach::All;
};

// Builds the response frame of an answer into frame (ResponseFrame.h): the
// data frame of its whole words, the measurement frame of all its bytes, or
// the error frame of length 4. Writes only the bytes of that layout. Returns
// the FrameLength, or 0 (nothing written) when the frame does not fit.
int32_t writeAnswerFrame(const Answer& answer, std::span<uint8_t> frame);

class CommandExchange {
public:
    // device: the caller's pointer to the device to talk to (nullptr: none),
    // which must outlive the exchange; handlers run in a pause may change it.
    CommandExchange(platform::HidDevice* const& device, Waiter& waiter) : device_(device), waiter_(waiter) {}

    // Runs one exchange of command with the first 2 x words bytes of payload
    // (copied at the call: a pause may change the caller's buffer).
    ExchangeResult run(uint16_t command, std::span<const uint8_t> payload, uint16_t words);


private:
    platform::HidDevice* const& device_;
    Waiter& waiter_;
};

} // namespace lydrano::link
