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
// Input report (always 64 bytes), first part of a 63-word answer:
//   00 01 20 3F 1D <58 answer bytes> 00
//   ID echo  T  count (255 = busy)
//
// The data reports of one command form blocks of at most 255 words: byte 5
// (R) counts the words from the first report of the current block to the end
// of the payload, or holds 255 when there are more.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hidprotocol {

inline constexpr size_t InputReportSize = 64;
inline constexpr size_t DataReportHeader = 7;      // bytes 0..6 before the payload
inline constexpr size_t MaxWordsPerInputReport = 29; // bytes 5..62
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
// W per report. Empty when W is not usable.
//   words 63, W 29 -> {i0 h29 R63 off0} {i1 h29 R63 off58} {i2 h5 R63 off116}
//   words 500, W 29 -> 18 reports; R 255 in 0..15 (the first block of 8
//   reports closes at 232 words, leaving 268), 36 in 16 and 17; h 7 in 17.
std::vector<DataReportPlan> planDataReports(uint16_t words, int w);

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

// A fetched 64-byte input report, judged against the output report just sent.
struct InputReportView {
    uint16_t echo = 0;      // bytes 1-2
    uint8_t total = 0;      // T, byte 3; 255 = more reports follow
    uint8_t count = 0;      // byte 4 as it stands (255 = busy mark)
    bool busy = false;      // echo equals the sent command bytes and byte 4 is 255
    std::span<const uint8_t> answer; // the answer bytes to take, from byte 5
};

// Reads an input report. The answer bytes taken are 2 x min(byte 4, 29):
// a byte 4 above 29 (the busy mark 255 included) claims more words than the
// 64 bytes hold; then the 29 whole words in bytes 5..62 are taken, so nothing
// outside the fetched bytes is read and the count of answer bytes stays even
// (byte 63 is never part of a word).
//   00 01 20 0A 0A <20 bytes> ...      -> echo 0x0120, T 10, 20 bytes
//   00 01 20 00 FF ... after 01 20 ... -> busy, 58 bytes (bytes 5..62)
//   00 09 99 00 FF ... after 01 20 ... -> not busy (other echo), 58 bytes
// `sent` is the output report just sent (report ID first); an output report
// shorter than 3 bytes makes nothing busy.
InputReportView readInputReport(std::span<const uint8_t, InputReportSize> report,
                                std::span<const uint8_t> sent);

// The most answer bytes one collection may hold: what the smaller of the
// buffer and a 16-bit length word (65535 words) can carry.
inline constexpr size_t MaxAnswerBytes = 2 * 65535;

// Appends answer bytes to the collection buffer at count. Returns false,
// writing nothing, when they would pass min(buffer size, MaxAnswerBytes).
bool appendAnswer(std::span<uint8_t> buffer, size_t& count, std::span<const uint8_t> answer);

// Whether the instrument announces more answer words than collected:
// 2 x T > count, or T is 255.
bool answerContinues(uint8_t total, size_t count);

} // namespace hidprotocol
