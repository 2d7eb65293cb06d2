#pragma once
// The instrument's side of the command protocol, as a model in memory.
//
// It takes the output reports an exchange sends (report ID byte first, OutLen
// bytes) and answers the get-input-report fetches that follow with 64-byte
// input reports, in the layouts of Reports.h; its sizes come from there.
//
// Data reports carry W = wordsPerReport(OutLen) words each but the last, which
// carries fewer (words mod W); the model takes the first report with fewer
// than W words as the end of the command, and data report 0 (byte 3 = 0) as
// the start of a new one, dropping what came of a command cut short. A data
// report that is not the last is acknowledged with echo, T = 0, count 0. At
// the last one the command runs and its answer is delivered in parts of up to
// MaxWordsPerInputReport (29) words: part 0 in the report answering the last
// data report, part k in the report answering follow-up request k (byte 3 = 0,
// byte 4 = k).
//
// Commands:
//   0x0120  read: the 125-byte address block plus one 0 byte as 63 words, T 63,
//           delivered 29, 29 and 5 words
//   0x0121  write: the payload (63 words, 126 bytes) goes into the block,
//           first 125 bytes; answered with echo, T 0, no words
//   0x0107  measurement: measurementSample(), 36 words, T 36
//   others  echo, T 0, no words (or a fixed answer set with setAnswer)
//
// Faults are settings of the model (faults()), so tests can make it misbehave.
// The model knows nothing of devices or Qt: glue code (SimInstrument, the
// uhid emulator) moves the bytes and acts on its unplug request.

#include "hid/protocol/Commands.h"
#include "hid/protocol/Reports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace lydrano::instrument {

using protocol::AddressBlockSize;

class VirtualInstrument {
public:
    static constexpr int EveryReport = -1;

    struct Faults {
        // After the output report with this number (0-based, counting every
        // report taken) and the busyReports - 1 reports after it, or after
        // every report, the next busyPolls fetches answer busy: the echo of
        // that report and byte 4 = 255. Any other report ends the busy time.
        int busyPolls = 0;
        int busyAt = EveryReport;
        int busyReports = 1;
        // Echo this word instead of the command in every report that is not
        // busy (0xFFFF: the FF FF echo; anything else: a wrong echo).
        std::optional<uint16_t> echo;
        bool failSets = false; // sets fail: the report is neither logged nor taken
        bool failGets = false; // fetches fail: the buffer is left as it was
        // Byte 4 of every answer part instead of the words it carries (e.g. 40,
        // more than a report holds); the words written stay what they are.
        std::optional<uint8_t> countByte;
        // T of every answer part instead of the answer's own (255: never
        // ending; above the answer's length: more than ever comes).
        std::optional<uint8_t> total;
        // Parts past the end of the answer carry 29 filler words, not none.
        bool fillPastEnd = false;
        // When above 0: the unplug request is raised once, right after the
        // transfer (set or fetch) with this count.
        int unplugAfterTransfers = 0;
        // The bytes each fetch delivers, report ID included (at most 64): an
        // instrument whose input reports are shorter than the protocol's.
        int inputReportBytes = protocol::InputReportSize;
        // A write stores the words of each data report as it arrives, not
        // the whole payload once its last data report came: a write cut
        // short leaves the block part new, part old.
        bool storeEachDataReport = false;
    };

    explicit VirtualInstrument(int outputReportLength = 65);

    // Output report length, report ID byte included. Sets of any other
    // length fail (they are logged all the same).
    int outputReportLength() const { return outLen_; }
    void setOutputReportLength(int outLen) { outLen_ = outLen; }

    // A set-output-report transfer. Returns success.
    bool setOutputReport(std::span<const uint8_t> report);
    // A get-input-report fetch: writes the current input report (up to
    // faults().inputReportBytes bytes, report ID 0 first) into report.
    // Returns the bytes written, or -1 when the fetch fails.
    int getInputReport(std::span<uint8_t> report);

    Faults& faults() { return faults_; }
    std::array<uint8_t, AddressBlockSize>& addressBlock() { return block_; }
    const std::array<uint8_t, AddressBlockSize>& addressBlock() const { return block_; }

    // Answer command with these words (T = their count, or 255 while more
    // than 254 remain to be announced), in place of its own answer.
    void setAnswer(uint16_t command, std::vector<uint16_t> words);
    static std::span<const uint16_t> measurementSample();

    // The output reports received last, in order, whether taken or not: at
    // most ReceivedLogLength of them, the oldest dropped first, so that an
    // instrument that runs for long (the demo, the emulator) keeps a bounded
    // log. That is many exchanges' worth: a read takes 3 reports, the longest
    // answer 256.
    static constexpr size_t ReceivedLogLength = 1024;
    using ReportLog = std::deque<std::vector<uint8_t>>;
    const ReportLog& received() const { return received_; }
    // Every output report received since the start, also those dropped from the log.
    long long receivedCount() const { return receivedCount_; }
    int fetchCount() const { return fetches_; }
    int transferCount() const { return transfers_; }

    // Raised once when faults().unplugAfterTransfers is reached; the glue
    // unplugs the device. unplugRequested() stays true afterwards.
    std::function<void()> onUnplugRequest;
    bool unplugRequested() const { return unplugRequested_; }

private:
    using Report = std::array<uint8_t, protocol::InputReportSize>;
    void countTransfer();
    void takeDataReport(uint16_t command, std::span<const uint8_t> report);
    void takeFollowUp(uint16_t command, int k);
    std::vector<uint16_t> run(uint16_t command, std::span<const uint8_t> payload);
    Report answerPart(size_t k) const;
    Report plainReport(uint16_t command) const;
    uint16_t echoFor(uint16_t command) const;

    int outLen_;
    Faults faults_;
    std::array<uint8_t, AddressBlockSize> block_{};
    std::map<uint16_t, std::vector<uint16_t>> fixedAnswers_;

    // The command whose data reports are coming in (after a report that was
    // not the last), and the payload bytes taken so far.
    std::optional<uint16_t> incoming_;
    std::vector<uint8_t> payload_;
    uint8_t nextIndex_ = 0; // byte 3 of the next data report of incoming_
    // The last command run and its answer words.
    uint16_t answered_ = 0;
    std::vector<uint16_t> answer_;

    Report current_{};      // what the next fetch that is not busy returns
    Report busyReport_{};
    int busyLeft_ = 0;
    int taken_ = 0;         // output reports taken (busyAt counts these)

    ReportLog received_;
    long long receivedCount_ = 0;
    int fetches_ = 0;
    int transfers_ = 0;
    bool unplugRequested_ = false;
};

} // namespace lydrano::instrument
