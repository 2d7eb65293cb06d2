#pragma once
// The response frame: the form in which an instrument's answer is handed from
// the command exchange to the windows, and the rule that judges a copy of it.
//
// Three layouts, all 16-bit numbers high byte first; a checksum is the sum of
// the covered bytes modulo 65536.
//
// Data frame, N payload words, FrameLength 2N + 6:
//   01 20 00 00 00 21                     command 0x0120, N 0, checksum 0x0021
//   01 21 00 96 <300 x FF> 2B 8C          sum 76684 mod 65536 = 0x2B8C
// Error frame, FrameLength 4 (busy / FF FF echo) or 6 (failed exchange):
//   FF FF 00 00 [b4 b5]                   bytes 4-5 of a 6 are left as they were
// Measurement frame (answer to 0x0107) from C answer bytes, FrameLength C + 5:
//   05 04 03 02 01 00 00 00 00 01 <answer bytes 1 .. C-4 at 10 .. C+5> ...
//   checksum over bytes 16..71 at 72-73, written last whatever C is. The last
//   copied byte (index C + 5) lies just past the frame.
//
// Functions that build take the frame buffer as a span and return the
// FrameLength; they write only the bytes of their layout and never past the
// end of the span.

#include "hid/protocol/Commands.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace lydrano::protocol {

inline constexpr size_t FrameCopySize = 1025; // the windows' copy: indices 0..1024

// Sum of the bytes modulo 65536.
uint16_t checksum(std::span<const uint8_t> bytes);

// Data frame: command word, length word N = payload.size() / 2, the payload,
// checksum over bytes 0 .. 2N+3. Returns 2N + 6, or 0 (nothing written) when
// the payload is odd, longer than 65535 words, or the frame does not fit.
int32_t buildDataFrame(std::span<uint8_t> frame, uint16_t command, std::span<const uint8_t> payload);

enum class ErrorFrame : int32_t {
    Busy = 4,   // still busy after the last poll, or an FF FF echo
    Failed = 6, // no current device, or the exchange failed; bytes 4-5 untouched
};

// Error frame: FF FF 00 00. Returns its length (4 or 6), or 0 (nothing
// written) when the frame buffer is shorter than that length.
int32_t writeErrorFrame(std::span<uint8_t> frame, ErrorFrame kind);

inline constexpr size_t MeasurementHeaderSize = 10;
inline constexpr size_t MeasurementChecksumAt = 72; // covers 16..71
inline constexpr size_t MeasurementMinBuffer = MeasurementChecksumAt + 2;

// Measurement frame from the C = answer.size() collected answer bytes. When C
// is 6 or more, answer bytes 1 .. C-4 go to frame bytes 10 .. C+5; the copy
// stops at the end of the buffer. Returns C + 5, or 0 (nothing written) when
// the buffer is shorter than 74 bytes or cannot hold C + 5 bytes.
int32_t buildMeasurementFrame(std::span<uint8_t> frame, std::span<const uint8_t> answer);

// Verdict of the validation rule on a copy of a frame.
struct FrameCheck {
    int32_t command = 0; // bytes 0-1, whatever the verdict
    bool valid = false;
};

// The validation rule (Checkin) on the 1025-byte copy:
//   N = copy[2..3]; command = copy[0..1];
//   2N + 5 > 1024 (N >= 510): invalid, the checksum would lie past the copy;
//   else valid when copy[2N+4..2N+5] equals the sum of copy[0 .. 2N+3].
// Reads no byte past index 1024 (N = 509 reads up to 1023).
//   00 00 00 ...       -> valid, command 0
//   FF FF 00 00 00 ... -> invalid (sum 0x01FE, stored 0), command 0xFFFF
//   05 04 03 02 ...    -> invalid (N = 770), command 0x0504
FrameCheck checkFrame(std::span<const uint8_t, FrameCopySize> copy);

} // namespace lydrano::protocol
