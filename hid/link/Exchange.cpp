#include "hid/link/Exchange.h"

#include "hid/platform/HidController.h"
#include "hid/protocol/Commands.h"
#include "hid/protocol/Reports.h"
#include "hid/protocol/ResponseFrame.h"

#include <algorithm>
#include <array>
#include <optional>

namespace lydrano::link {

namespace {

using namespace protocol;
using platform::HidDevice;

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

// The longest output report an exchange sends: W = (OutLen - 7) div 2 may be
// 255 at most, so OutLen 518.
constexpr size_t MaxOutputReportLength = DataReportHeader + 2 * MaxBlockWords + 1;
static_assert((MaxOutputReportLength - DataReportHeader) / 2 == MaxBlockWords
              && (MaxOutputReportLength + 1 - DataReportHeader) / 2 > MaxBlockWords);

using InputReport = std::array<uint8_t, InputReportSize>;

// The report that ended a poll, parsed once when it was fetched. Not
// copyable: view's spans point into report.
struct Poll {
    Poll() = default;
    Poll(const Poll&) = delete;
    Poll& operator=(const Poll&) = delete;

    InputReport report{};
    InputReportView view; // report read against the output report it answers
    bool busy = false;    // gave up busy after PollAttempts fetches
};

// One run of the exchange. Every step returns the failure that ends it, or
// nothing when the exchange goes on. After a run without failure, kind(),
// echo() and collected() tell the answer.
class Run {
public:
    // Copies the part of payload that the words take (all of it when they
    // reach past it, which the exchange then refuses).
    Run(HidDevice* const& device, Waiter& waiter, uint16_t command, std::span<const uint8_t> payload, uint16_t words)
        : device_(device), waiter_(waiter), command_(command), words_(words),
          payload_(payload.begin(), payload.begin() + std::ptrdiff_t(std::min(payload.size(), 2 * size_t{words})))
    {
    }
    Run(const Run&) = delete; // out_ points into the run's own buffer
    Run& operator=(const Run&) = delete;

    // Ends the sending phase, also when the exchange ends inside it.
    ~Run() { setPhase(Phase::Answering); }

    std::optional<Failure> exchange()
    {
        const uint16_t words = words_;
        int outLen = 0;
        if (auto failed = transfer([&](HidDevice& d) { outLen = d.outputReportByteLength(); }))
            return failed;
        // No plan at all when W = (OutLen - 7) div 2 is outside 1..255.
        DataReportPlanner planner(words, wordsPerReport(outLen));
        if (!planner.usable())
            return Failure::RefusedLength;
        if (payload_.size() < 2 * size_t{words})
            return Failure::PayloadTooShort;
        // A usable W keeps OutLen within the buffer; every report built into
        // it is zeroed whole first.
        out_ = std::span(outBuffer_).first(static_cast<size_t>(outLen));

        Poll last;
        for (DataReportPlan plan; planner.next(plan);) {
            if (!buildDataReport(out_, command_, plan, payload_))
                return Failure::PayloadTooShort;
            if (auto failed = sendDataReport(plan.index == planner.lastIndex(), last))
                return failed;
        }
        if (auto failed = collect(last))
            return failed;
        judge(last);
        return std::nullopt;
    }

    Answer::Kind kind() const { return kind_; }
    uint16_t echo() const { return echo_; }
    std::span<const uint8_t> collected() const { return std::span(collected_).first(count_); }

    Reach reach() const
    {
        switch (phase_) {
        case Phase::BeforeSend: return Reach::Nothing;
        case Phase::Sending: return Reach::Part;
        case Phase::Answering: break;
        }
        return Reach::All;
    }

private:
    // Where the exchange stands, which decides whether a stop is taken:
    // before data report 0 and once the last is out, never in between.
    enum class Phase : uint8_t { BeforeSend, Sending, Answering };

    void setPhase(Phase phase)
    {
        if (phase == phase_)
            return;
        const bool wasSending = phase_ == Phase::Sending;
        phase_ = phase;
        if (wasSending || phase == Phase::Sending)
            tellSending(phase == Phase::Sending);
    }

    void tellSending(bool underWay)
    {
        try {
            waiter_.sendingDataReports(underWay);
        } catch (...) {
            // A listener that fails changes nothing of the exchange.
        }
    }

    // One report transfer on the device named now, which this program holds
    // for itself from the first transfer on (and again, should a pause have
    // made another device current). The transfer's own result is not looked
    // at: a failed set shows in the answer, a failed fetch leaves the zeroed
    // report.
    template <typename Step>
    std::optional<Failure> transfer(Step step)
    {
        HidDevice* device = device_;
        if (!device)
            return Failure::NoDevice;
        try {
            if (!exclusive_.holds(*device)) {
                std::optional<platform::ExclusiveUse> use = device->useExclusively();
                if (!use)
                    return Failure::InUse;
                exclusive_ = std::move(*use);
            }
            step(*device);
        } catch (...) {
            return Failure::TransferFailed;
        }
        return std::nullopt;
    }

    std::optional<Failure> pause()
    {
        try {
            waiter_.pause(PollPauseMs);
        } catch (...) {
            return Failure::WaitFailed;
        }
        return stopped();
    }

    // The stop, where it may be taken.
    std::optional<Failure> stopped() const
    {
        if (phase_ == Phase::Sending)
            return std::nullopt;
        try {
            if (waiter_.stopRequested())
                return phase_ == Phase::BeforeSend ? Failure::Stopped : Failure::StoppedUnanswered;
        } catch (...) {
            return Failure::WaitFailed;
        }
        return std::nullopt;
    }

    // Sends the data report built in out_ and polls; the last one's poll is
    // the first of the answer.
    std::optional<Failure> sendDataReport(bool lastOne, Poll& poll)
    {
        if (phase_ == Phase::BeforeSend) {
            if (auto failed = stopped())
                return failed;
            setPhase(lastOne ? Phase::Answering : Phase::Sending);
        } else if (lastOne) {
            setPhase(Phase::Answering);
        }
        return sendAndPoll(poll);
    }

    // Sets out_ as the output report and polls until the report is taken;
    // poll becomes the report that ended the poll.
    std::optional<Failure> sendAndPoll(Poll& poll)
    {
        if (auto failed = transfer([&](HidDevice& d) { d.setOutputReport(out_); }))
            return failed;
        poll.busy = false;
        for (int attempt = 1;; ++attempt) {
            if (auto failed = fetch(poll))
                return failed;
            if (!poll.view.busy)
                return std::nullopt;
            if (auto failed = pause())
                return failed;
            if (attempt == PollAttempts) {
                poll.busy = true;
                return std::nullopt;
            }
        }
    }

    // One fetch into poll. A failed fetch reads as the zeroed report, and so
    // does a short one before the answer; a short one in the answer's polls
    // ends the exchange.
    std::optional<Failure> fetch(Poll& poll)
    {
        int delivered = -1;
        poll.report.fill(0);
        if (auto failed = transfer([&](HidDevice& d) { delivered = d.getInputReport(poll.report); }))
            return failed;
        poll.view = readInputReport(poll.report, out_);
        if (delivered >= 0 && inputReportWhole(poll.view, size_t(delivered)))
            return std::nullopt;
        if (delivered >= 0 && phase_ == Phase::Answering)
            return Failure::ShortReport;
        poll.report.fill(0);
        poll.view = readInputReport(poll.report, out_);
        return std::nullopt;
    }

    // Collects the answer, asking for more while the instrument announces
    // it; `last` becomes the report that ended the last poll.
    std::optional<Failure> collect(Poll& last)
    {
        if (auto failed = take(last))
            return failed;
        for (int k = 1; answerContinues(last.view.total, count_); ++k) {
            if (k > MaxFollowUps)
                return Failure::TooManyFollowUps;
            if (auto failed = stopped())
                return failed;
            buildFollowUpRequest(out_, command_, k);
            if (auto failed = sendAndPoll(last))
                return failed;
            if (auto failed = take(last))
                return failed;
        }
        return std::nullopt;
    }

    std::optional<Failure> take(const Poll& poll)
    {
        if (!appendAnswer(collected_, count_, poll.view.answer))
            return Failure::AnswerTooLong;
        return std::nullopt;
    }

    // The answer's kind, as the last report fetched leaves it.
    void judge(const Poll& last)
    {
        echo_ = last.view.echo;
        if (echo_ == CMD_MEASUREMENT)
            kind_ = Answer::Kind::Measurement;
        else if (last.busy || echo_ == 0xFFFF)
            kind_ = Answer::Kind::Busy;
        else
            kind_ = Answer::Kind::Data;
    }

    HidDevice* const& device_;
    Waiter& waiter_;
    const uint16_t command_;
    const uint16_t words_;
    const std::vector<uint8_t> payload_; // the copy taken at the call
    // The output report being sent: OutLen bytes of outBuffer_.
    std::span<uint8_t> out_;
    std::array<uint8_t, MaxOutputReportLength> outBuffer_;
    // The answer bytes collected: room for the first report and every
    // follow-up the exchange may ask for, 29 words each, held in the run
    // itself. Left uninitialised: only the count_ bytes appended are read.
    std::array<uint8_t, MaxAnswerCollected> collected_;
    size_t count_ = 0;
    Answer::Kind kind_ = Answer::Kind::Data;
    uint16_t echo_ = 0;
    Phase phase_ = Phase::BeforeSend;
    platform::ExclusiveUse exclusive_; // released when the run ends
};

} // namespace

ExchangeResult CommandExchange::run(uint16_t command, std::span<const uint8_t> payload, uint16_t words)
{
    Run run(device_, waiter_, command, payload, words);
    if (const auto failed = run.exchange())
        return {*failed, run.reach()};
    const std::span<const uint8_t> bytes = run.collected();
    return Answer{run.kind(), run.echo(), std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

int32_t writeAnswerFrame(const Answer& answer, std::span<uint8_t> frame)
{
    switch (answer.kind) {
    case Answer::Kind::Measurement:
        return buildMeasurementFrame(frame, answer.bytes);
    case Answer::Kind::Busy:
        return writeErrorFrame(frame, ErrorFrame::Busy);
    case Answer::Kind::Data:
        break;
    }
    return buildDataFrame(frame, answer.echo, std::span<const uint8_t>(answer.bytes).first(answer.bytes.size() / 2 * 2));
}

} // namespace lydrano::link
