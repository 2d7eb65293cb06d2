/*
 * Turns edit texts into the bytes of a write and the bytes of a read answer back into lines. For a
 * write, the result of writeMark goes into writeLines, which trims and marks the texts, and encode
 * lays them out in slots. For a read, decode fetches the lines through storedLines and then strips
 * the marks. The functions keep no state between calls.
 */
#include "address/AddressBlock.h"

#include <algorithm>
#include <string_view>

namespace lydrano::address::AddressBlock {
namespace {

bool isControlOrBlank(char c)
{
    // Without the cast, bytes 80 to FF are negative where char is signed and would be trimmed as
    // blanks, such as a closing FC.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view trimTrailing(std::string_view s)
{
    while (!s.empty() && isControlOrBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeading(std::string_view s)
{
    while (!s.empty() && isControlOrBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

void dropLeading(std::string& line, uint8_t mark, bool& seenOnLine1, int index)
{
    if (!line.empty() && static_cast<uint8_t>(line.front()) == mark) {
        if (index == 0)
            seenOnLine1 = true;
        line.erase(0, 1);
    }
}

// Slot n holds bytes offset + 25n .. offset + 25n + 23; those at end or
// past it count as zero.
Lines slotLines(std::span<const uint8_t> bytes, size_t offset, size_t end)
{
    // With end clamped to the span, the one test i >= end below also keeps bytes[i] in range.
    end = std::min(end, bytes.size());
    Lines lines;
    for (int n = 0; n < AddrLineCount; ++n) {
        for (int j = 0; j < AddrLineCapacity; ++j) {
            const size_t i = offset + size_t(n) * SlotSize + size_t(j);
            if (i >= end || bytes[i] == 0)
                break;
            lines[n].push_back(static_cast<char>(bytes[i]));
        }
    }
    return lines;
}

} // namespace

Mark writeMark(const QString& displayName, bool rightChecked, bool centerChecked)
{
    if (!displayName.contains(QLatin1StringView("ZENOlite"), Qt::CaseSensitive))
        return Mark::None;
    if (centerChecked)
        return Mark::Center;
    return rightChecked ? Mark::Right : Mark::None;
}

AddrLineSet writeLines(const Lines& texts, Mark mark)
{
    AddrLineSet lines;
    for (int i = 0; i < AddrLineCount; ++i) {
        lines[i] = trimTrailing(texts[i]); // AddrLine keeps the first 24
        if (mark != Mark::None) {
            // The view bare points into cut, so cut must be a named copy that outlives it. Of a
            // full line of 24 without outer blanks, the mark pushes out the last character and 23
            // remain.
            const std::string cut = lines[i].str();
            const std::string_view bare = trimLeading(trimTrailing(cut));
            const char m = static_cast<char>(mark == Mark::Center ? MARK_CENTER : MARK_RIGHT);
            lines[i] = m + std::string(bare);
        }
    }
    return lines;
}

std::array<uint8_t, WritePayloadSize> encode(const AddrLineSet& lines)
{
    std::array<uint8_t, WritePayloadSize> out{};
    for (int n = 0; n < AddrLineCount; ++n) {
        const std::string s = lines[n].str();
        // A line has at most 24 bytes, so byte 24 of its slot and the final padding byte keep
        // their zero.
        std::copy(s.begin(), s.end(), out.begin() + n * SlotSize);
    }
    return out;
}

Lines blockLines(std::span<const uint8_t> block)
{
    return slotLines(block, 0, block.size());
}

Lines storedLines(std::span<const uint8_t> frameCopy)
{
    const auto at = [&](size_t i) -> uint8_t { return i < frameCopy.size() ? frameCopy[i] : 0; };
    // The length word is high byte first and counts 16-bit words: 00 3F gives 4 + 2 x 63 = 130. A
    // copy too short to hold it gives 4, hence five empty lines.
    const size_t payloadEnd = FrameOffset + 2 * (size_t(at(2)) * 256 + at(3));
    return slotLines(frameCopy, FrameOffset, payloadEnd);
}

Decoded decode(std::span<const uint8_t> frameCopy)
{
    Decoded d;
    d.lines = storedLines(frameCopy);
    // Marks: first every leading 1E, then every leading 1F, so 1E 1F on a
    // line removes both, while 1F 1E leaves the 1E as a character.
    for (int n = 0; n < AddrLineCount; ++n)
        dropLeading(d.lines[n], MARK_CENTER, d.center, n);
    for (int n = 0; n < AddrLineCount; ++n)
        dropLeading(d.lines[n], MARK_RIGHT, d.right, n);
    return d;
}

} // namespace lydrano::address::AddressBlock
