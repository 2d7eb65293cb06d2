/*
 * Plays the instrument: each output report taken prepares the input report that later fetches
 * return. A set is sorted into data report or follow-up request; either path leaves its reply in
 * current_, and a busy reply is prepared beside it. Fetches choose between the two and do not use
 * up current_, so repeated fetches return the same part until another report is taken. Before the
 * first one, a fetch returns zeros.
 */
#include "instrument/VirtualInstrument.h"

#include "hid/protocol/Commands.h"
#include "hid/protocol/Reports.h"
#include "hid/protocol/Words.h"

#include <algorithm>

namespace lydrano::instrument {

namespace {

constexpr uint16_t FillerWord = 0xA5A5;
constexpr size_t WordsPerPart = protocol::MaxWordsPerInputReport;
constexpr size_t Header = protocol::DataReportHeader; // bytes 0..6 of a data report

// What a measurement answer looks like: 36 words, so the frame built from it
// (C = 72) carries its checksum inside.
constexpr std::array<uint16_t, 36> MeasurementSample = [] {
    // The high byte is 0x11 + i and the low byte is i, so a shifted or swapped byte shows up: word
    // 0 is 0x1100, word 1 0x1201, word 35 0x3423.
    std::array<uint16_t, 36> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(0x1100 + 0x0101 * i);
    return words;
}();

} // namespace

using protocol::putWord;
using protocol::wordAt;

VirtualInstrument::VirtualInstrument(int outputReportLength) : outLen_(outputReportLength) {}

std::span<const uint16_t> VirtualInstrument::measurementSample()
{
    return MeasurementSample;
}

void VirtualInstrument::setAnswer(uint16_t command, std::vector<uint16_t> words)
{
    fixedAnswers_[command] = std::move(words);
}

// Runs before the fault checks, so failed transfers count too. The flag is set before the
// callback, so a transfer made from inside it cannot raise the request again.
void VirtualInstrument::countTransfer()
{
    ++transfers_;
    if (!unplugRequested_ && faults_.unplugAfterTransfers > 0 && transfers_ >= faults_.unplugAfterTransfers) {
        unplugRequested_ = true;
        if (onUnplugRequest)
            onUnplugRequest();
    }
}

bool VirtualInstrument::setOutputReport(std::span<const uint8_t> report)
{
    countTransfer();
    if (faults_.failSets)
        return false;
    received_.emplace_back(report.begin(), report.end());
    ++receivedCount_;
    if (received_.size() > ReceivedLogLength)
        received_.pop_front();
    // A refused report leaves current_, the busy countdown and taken_ as they were, so it does not
    // shift the numbering that busyAt refers to.
    if (static_cast<int>(report.size()) != outLen_ || report.size() < Header)
        return false;

    const uint16_t command = wordAt(report, 1);
    // Data reports keep byte 4 at 0, so a nonzero byte 4 with byte 3 at 0 marks a follow-up
    // request.
    if (report[3] == 0 && report[4] != 0)
        takeFollowUp(command, report[4]);
    else
        takeDataReport(command, report);

    // Uses the real command, not the echo fault: a count of 255 reads as busy only when the echo
    // matches the command sent.
    busyReport_ = {};
    putWord(busyReport_, 1, command);
    busyReport_[4] = 255;
    // With busyAt 2 and busyReports 3, reports 2, 3 and 4 are busy. EveryReport needs its own
    // test, since -1 with busyReports 1 would match no report in the range test.
    const bool busyHere = faults_.busyAt == EveryReport
        || (taken_ >= faults_.busyAt && taken_ - faults_.busyAt < faults_.busyReports);
    busyLeft_ = busyHere ? faults_.busyPolls : 0;
    ++taken_;
    return true;
}

int VirtualInstrument::getInputReport(std::span<uint8_t> report)
{
    ++fetches_;
    countTransfer();
    if (faults_.failGets)
        return -1;
    const Report* source = &current_;
    if (busyLeft_ > 0) {
        --busyLeft_;
        source = &busyReport_;
    }
    // The clamp comes before the conversion, as a negative setting would otherwise become a huge
    // size.
    const size_t limit = size_t(std::clamp(faults_.inputReportBytes, 0, int(source->size())));
    const size_t n = std::min(report.size(), limit);
    std::copy_n(source->begin(), n, report.begin());
    return int(n);
}

void VirtualInstrument::takeDataReport(uint16_t command, std::span<const uint8_t> report)
{
    // Byte 3 back at 0 before the index wrapped: a new command, not report
    // 256 of the same.
    if (incoming_ != command || (report[3] == 0 && nextIndex_ != 0)) {
        incoming_ = command;
        payload_.clear();
    }
    // Wraps from 255 to 0, which lets report 256 of a long command pass the test above as a
    // continuation.
    nextIndex_ = static_cast<uint8_t>(report[3] + 1);
    const size_t words = report[6];
    // The count byte is not taken at its word: a claim of 40 words in a 65-byte report yields 58
    // bytes, not 80.
    const size_t bytes = std::min(2 * words, report.size() - Header);
    const auto first = report.begin() + static_cast<std::ptrdiff_t>(Header);
    // Must run before the insert below, while payload_.size() is still this report's offset. For
    // the third report of an address write that is 116, so 9 of its 10 bytes fit the 125-byte
    // block.
    if (faults_.storeEachDataReport && command == protocol::CMD_WRITE_ADDRESS && payload_.size() < block_.size())
        std::copy_n(first, std::min(bytes, block_.size() - payload_.size()),
                    block_.begin() + static_cast<std::ptrdiff_t>(payload_.size()));
    payload_.insert(payload_.end(), first, first + static_cast<std::ptrdiff_t>(bytes));

    const int w = protocol::wordsPerReport(outLen_);
    // With W = 29, 63 words arrive as 29, 29 and 5, and the 5 ends the command. A payload of 58
    // words needs a third report with no words to end it.
    if (static_cast<int>(words) >= w) { // a full report: more are coming
        current_ = plainReport(command);
        return;
    }
    // Clearing incoming_ makes the next data report start a fresh payload, even for the same
    // command. payload_ itself is still needed by run() below.
    incoming_.reset();
    nextIndex_ = 0;
    answered_ = command;
    answer_ = run(command, payload_);
    current_ = answerPart(0);
}

void VirtualInstrument::takeFollowUp(uint16_t command, int k)
{
    current_ = command == answered_ ? answerPart(static_cast<size_t>(k)) : plainReport(command);
}

std::vector<uint16_t> VirtualInstrument::run(uint16_t command, std::span<const uint8_t> payload)
{
    // A fixed answer replaces the command's effect as well: a write answered this way does not
    // reach the block from here.
    if (auto fixed = fixedAnswers_.find(command); fixed != fixedAnswers_.end())
        return fixed->second;
    switch (command) {
    case protocol::CMD_READ_ADDRESS: {
        std::vector<uint16_t> words((block_.size() + 1) / 2); // 63, the last byte 0
        for (size_t i = 0; i < words.size(); ++i) {
            const uint8_t high = block_[2 * i];
            const uint8_t low = 2 * i + 1 < block_.size() ? block_[2 * i + 1] : 0;
            words[i] = static_cast<uint16_t>(high << 8 | low);
        }
        return words;
    }
    case protocol::CMD_WRITE_ADDRESS:
        // A payload shorter than the block changes only its start; the rest keeps its old bytes.
        std::copy_n(payload.begin(), std::min(payload.size(), block_.size()), block_.begin());
        return {};
    case protocol::CMD_MEASUREMENT:
        return {MeasurementSample.begin(), MeasurementSample.end()};
    default:
        return {};
    }
}

VirtualInstrument::Report VirtualInstrument::answerPart(size_t k) const
{
    Report report = plainReport(answered_);
    // Capping at the answer's length keeps the subtractions below from wrapping: part 3 of 63
    // words starts at 63, not 87, and carries none.
    const size_t first = std::min(WordsPerPart * k, answer_.size());
    size_t words = std::min(WordsPerPart, answer_.size() - first);
    const size_t left = answer_.size() - first; // words from this part on
    // From 255 words on, T cannot state the length, as 255 itself means more follow. A 300-word
    // answer sends 255 in parts 0 to 9 and 0 in part 10, which holds the last 10 words.
    if (faults_.total)
        report[3] = *faults_.total;
    else if (answer_.size() < 255)
        report[3] = static_cast<uint8_t>(answer_.size());
    else
        report[3] = left > WordsPerPart ? 255 : 0; // long answers: open-ended until the last part
    for (size_t i = 0; i < words; ++i)
        putWord(report, 5 + 2 * i, answer_[first + i]);
    // An empty answer is past its end from the start, so even part 0 gets filler.
    if (words == 0 && faults_.fillPastEnd) {
        words = WordsPerPart;
        for (size_t i = 0; i < words; ++i)
            putWord(report, 5 + 2 * i, FillerWord);
    }
    // Set after the filler, so that the count includes it.
    report[4] = faults_.countByte ? *faults_.countByte : static_cast<uint8_t>(words);
    return report;
}

VirtualInstrument::Report VirtualInstrument::plainReport(uint16_t command) const
{
    Report report{};
    putWord(report, 1, echoFor(command));
    return report;
}

uint16_t VirtualInstrument::echoFor(uint16_t command) const
{
    return faults_.echo ? *faults_.echo : command;
}

} // namespace lydrano::instrument
