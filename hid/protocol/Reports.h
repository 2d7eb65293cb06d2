#pragma once
// The HID reports of the command protocol, built and read as bytes.
//
// All 16-bit numbers stand high byte first. Output reports are OutLen bytes
// long (report ID byte included) and zeroed whole before they are built.
//
// Data report i of command 0x0121 with 63 words, OutLen 65 (W = 29), i = 2:
//   00 01 21 02 00 3F 05 <10 payload bytes 116..125> 00 ... 00
//   ID cmd   i  -- R  h
// Follow-up request k = 1 of command 0x0120:
//   00 01 20 00 01 00 ... 00
//   ID cmd   -- k
//
// The data reports of one command form blocks of at most 255 words: byte 5
// (R) counts the words from the first report of the current block to the end
// of the payload, or holds 255 when there are more.
//
// Input report: 64 bytes when fetched, report ID first; a device's reader
// hands over its data, the bytes after the ID. This is its one layout:
//
//   report byte  0    1  2    3    4      5 .. 62               63
//   data byte         0  1    2    3      4 .. 61               62
//                ID   echo    T    count  the words (29 at most) never part of a word
//
//   00 01 20 3F 1D <58 answer bytes> 00   first part of a 63-word answer: echo 0x0120, T 63, 29 words
//   00 01 20 0A 0A <20 bytes> 00 ...      a 10-word answer whole: T 10, 10 words
//   00 01 20 00 FF 00 ...                 busy, when 01 20 was the command sent
//   00 00 00 00 00 ...                    what a failed fetch leaves: echo 0, T 0, no words
//
// echo: the command of the report being answered. T: the answer's total of
// words; 255 = more reports follow. count: the words in this report; 255 =
// busy when the echo is the command sent.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lydrano::protocol {

inline constexpr size_t InputReportSize = 64;
inline constexpr size_t InputReportHeader = 5;     // report bytes 0..4 before the words
inline constexpr size_t MaxWordsPerInputReport = (InputReportSize - InputReportHeader) / 2; // 29
inline constexpr size_t DataReportHeader = 7;      // bytes 0..6 before the payload
inline constexpr uint8_t BusyMark = 255;           // input byte 4: the instrument is busy
inline constexpr uint8_t MoreReportsFollow = 255;  // input byte 3: T is open-ended
inline constexpr int MaxBlockWords = 255;

// Payload words per output report: W = (OutLen - 7) div 2, truncated towards
// zero. OutLen 65 -> 29, 9 -> 1, 8 -> 0, 0 -> -3, 519 -> 256.
int wordsPerReport(int outLen);

// Whether an exchange can run with W words per report: 1 to 255. Below 1 no
// word fits; above 255 byte 6 (h) cannot hold the count.
bool usableWordsPerReport(int w);

// One data report of a command, as planned before anything is sent.
struct DataReportPlan {
    int index = 0;          // i, 0 to L; byte 3 carries its low 8 bits
    size_t offset = 0;      // first payload byte carried: 2 x W x i
    uint8_t words = 0;      // h, byte 6: W, or words mod W in the last report
    uint8_t remaining = 0;  // byte 5: R capped at 255
};

// The L + 1 data reports (L = words div W) that carry `words` payload words,
// W per report, one at a time and in order: what an exchange walks through
// while it sends.
//   words 63, W 29 -> {i0 h29 R63 off0} {i1 h29 R63 off58} {i2 h5 R63 off116},
//                     then nothing
//   words 500, W 29 -> 18 reports; R 255 in 0..15 (the first block of 8
//   reports closes at 232 words, leaving 268), 36 in 16 and 17; h 7 in 17.
class DataReportPlanner {
public:
    DataReportPlanner(uint16_t words, int w);

    // Whether W is usable; when not, next() gives nothing at all.
    bool usable() const { return usableWordsPerReport(w_); }
    // Writes the next plan into plan; false once report L has been given.
    bool next(DataReportPlan& plan);
    // L, the index of the last data report (meaningless when not usable()).
    int lastIndex() const { return last_; }

private:
    int words_;
    int w_;
    int last_;          // L = words div W
    int i_ = 0;         // the report next() gives
    int remaining_;     // R: words from the start of the current block to the end
    int inBlock_ = 0;   // S: words sent in the current block
};

// Builds a data report into out (its whole size is OutLen): zeroed, then
//   00 <cmd hi> <cmd lo> <i & FF> 00 <R> <h> <payload[offset .. offset+2h)>
// Returns false, leaving out untouched, when out is shorter than 7 + 2h or the
// payload does not hold the bytes the plan names.
bool buildDataReport(std::span<uint8_t> out, uint16_t command, const DataReportPlan& plan,
                     std::span<const uint8_t> payload);

// Builds follow-up request k into out (OutLen bytes): zeroed, then
//   00 <cmd hi> <cmd lo> 00 <k & FF>
// Returns false, leaving out untouched, when out is shorter than 5 bytes.
bool buildFollowUpRequest(std::span<uint8_t> out, uint16_t command, int k);

// The fields of an input report's data (the bytes after the report ID), of
// any length; fields that data does not reach read as 0.
struct ReportData {
    uint16_t echo = 0;  // data bytes 0-1
    uint8_t total = 0;  // T, data byte 2; 255 = more reports follow
    uint8_t count = 0;  // data byte 3 as it stands (255 = busy mark)
    // The 2 x count bytes from data byte 4 that the count claims, as far as
    // data holds them (with an odd end when data ends inside a word).
    std::span<const uint8_t> payload;
    // Of these, the whole words: 2 x min(count, whole words that data holds
    // after the count). In a 64-byte report that is at most 29 words (report
    // bytes 5..62): a count above 29, the busy mark 255 included, claims more
    // than the report holds, and byte 63 is never part of a word.
    std::span<const uint8_t> answer;
};

// Reads the data of an input report: the one parse of the layout above, for
// the exchange's fetched reports and the reports that readers hand over.
//   01 20 0A 0A <20 bytes> ...   -> echo 0x0120, T 10, payload = answer = 20 bytes
//   01 20 00 05 AA BB CC         -> count 5: payload AA BB CC, answer AA BB
//   01 20 00 (3 bytes)           -> no count: nothing
ReportData readReportData(std::span<const uint8_t> data);

// A fetched 64-byte input report, judged against the output report just sent.
struct InputReportView : ReportData {
    bool busy = false; // echo equals the sent command bytes and the count is 255
};

// Reads a fetched report (report ID first) through readReportData; the
// exchange takes its answer (whole words).
//   00 01 20 00 FF ... after 01 20 ... -> busy, 58 answer bytes (bytes 5..62)
//   00 09 99 00 FF ... after 01 20 ... -> not busy (other echo), 58 answer bytes
// `sent` is the output report just sent (report ID first); an output report
// shorter than 3 bytes makes nothing busy.
InputReportView readInputReport(std::span<const uint8_t, InputReportSize> report,
                                std::span<const uint8_t> sent);

// Whether the bytes a fetch delivered (report ID included) hold all that the
// report is read as: its header (report bytes 0..4) and, unless it is busy,
// the answer words taken from it. A shorter report's missing bytes are not
// the instrument's, so it must not be read as an answer.
//   00 01 20 3F 1D <58 bytes> 00, 64 delivered -> whole
//   the same, 10 delivered                   -> short (29 words declared)
//   00 01 20 00 FF (busy), 5 delivered       -> whole
//   anything, 4 delivered                    -> short (no count byte)
bool inputReportWhole(const InputReportView& view, size_t delivered);

// The most answer bytes one collection may hold: what the smaller of the
// buffer and a 16-bit length word (65535 words) can carry.
inline constexpr size_t MaxAnswerBytes = 2 * 65535;

// Appends answer bytes to the collection buffer at count. Returns false,
// writing nothing, when they would pass min(buffer size, MaxAnswerBytes).
bool appendAnswer(std::span<uint8_t> buffer, size_t& count, std::span<const uint8_t> answer);

// Appends the payload of one input report's data (the bytes after the report
// ID, read by readReportData: the 2 x count bytes from data byte
// 4, as far as data holds them) to buffer at pos and returns the new position.
//
//   data = 01 20 00 02 AA BB CC DD 00 ..., pos 10 -> buffer[10..13] = AA BB CC DD, returns 14
//
// Bytes that do not fit before the end of buffer are dropped. The position
// advances by the bytes copied, so it never passes buffer.size() and
// buffer[0 .. result-1] holds nothing but appended bytes.
int appendReportPayload(std::span<const uint8_t> data, std::span<uint8_t> buffer, int pos);

// Whether the instrument announces more answer words than collected:
// 2 x T > count, or T is 255.
bool answerContinues(uint8_t total, size_t count);

} // namespace lydrano::protocol
