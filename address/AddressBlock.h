#pragma once
// The address block: the five address lines as they travel to and from the
// instrument, payload of the write request (0x0121) and of the read answer
// (0x0120). 125 bytes, five slots of 25, line 1 first:
//
//   slot n (offset 25 x (n - 1)):  24 character bytes, zero after the last
//                                  character; byte 24 is 0 when written and
//                                  ignored when read
//
// The first character may be an alignment mark: the instrument then prints
// the line centred (1E) or right-aligned (1F).
//
//   "abc" centred:  1E 61 62 63 00 00 ... 00 | 00
//
// A write request is the block plus one zero byte (126 bytes, 63 words). In
// a read answer the block is frame bytes 4 to 128, after the command word and
// the length word.

#include "address/AddressLine.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lydrano::address::AddressBlock {

inline constexpr int SlotSize = 25;
inline constexpr int BlockSize = AddrLineCount * SlotSize; // 125
inline constexpr int WritePayloadSize = BlockSize + 1;      // 126 bytes = 63 words
inline constexpr int FrameOffset = 4;                       // block offset in a read answer
inline constexpr uint8_t MARK_CENTER = 0x1E;
inline constexpr uint8_t MARK_RIGHT = 0x1F;

using Lines = AddrLineTexts;

enum class Mark { None, Center, Right };

// The mark a write puts in front of every line: only for instruments whose
// display name contains "ZENOlite" (case-sensitive), only with "Right" or
// "Center" checked (the two exclude each other; Center is taken if both are).
Mark writeMark(const QString& displayName, bool rightChecked, bool centerChecked);

// The lines a write sends, from the full edit texts (bytes):
//   no mark: trailing bytes 00-20 removed, cut to 24; leading blanks stay
//     "  abc \t " -> "  abc"
//   mark:    the line so made, with leading and trailing bytes 00-20
//            removed, after the mark, cut to 24 in all
//     "  abc "    -> 1F "abc"
AddrLineSet writeLines(const Lines& texts, Mark mark);

// The write payload: the block and a zero byte.
std::array<uint8_t, WritePayloadSize> encode(const AddrLineSet& lines);

// The five lines as a block holds them: each slot's 24 character bytes up
// to the first zero byte, marks kept; bytes past the end of block count as
// zero. The block starts at block[0] (a write payload):
//   1F 61 62 00 ... | 00 | 63 00 ...   -> {1F "ab", "c", "", "", ""}
Lines blockLines(std::span<const uint8_t> block);

// The same of the block in frame bytes 4 to 128 of the copy of a response
// frame (a read answer), with the bytes from the end of its declared
// payload on counting as zero, as decode reads it.
Lines storedLines(std::span<const uint8_t> frameCopy);

// The lines of a read answer and the formatting its line 1 asks for.
struct Decoded {
    Lines lines;       // each up to its first zero byte, marks removed
    bool center = false;
    bool right = false;
};

// Decodes the block in frame bytes 4 to 128 of the copy of a response frame.
// Every line loses a leading 1E and then a leading 1F; those of line 1 set
// center and right. A line shows up to its first zero byte.
//
// Bytes from the end of the declared payload on (index 4 + 2N, N = the length
// word in bytes 2-3) count as zero: a shorter answer must not show its
// checksum, or what lies past it, as characters. Bytes past the end of the
// copy count as zero too.
Decoded decode(std::span<const uint8_t> frameCopy);

} // namespace lydrano::address::AddressBlock
