/*
 * Packs exchange results into byte frames and checks a received copy of one. Each builder tests
 * the buffer size before its first write, so a return of 0 leaves the buffer as it was. The
 * checksum goes in last, because it covers bytes that must already be in place. checkFrame reads
 * the same layout that buildDataFrame writes.
 */
#include "hid/protocol/ResponseFrame.h"
#include "hid/protocol/Words.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace lydrano::protocol {

namespace {

constexpr std::array<uint8_t, MeasurementHeaderSize> MeasurementHeader{5, 4, 3, 2, 1, 0, 0, 0, 0, 1};

} // namespace

uint16_t checksum(std::span<const uint8_t> bytes)
{
    // uint32_t cannot overflow for any frame we build (at most 200001 x 255).
    const uint32_t sum = std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
    return static_cast<uint16_t>(sum & 0xFFFF);
}

int32_t buildDataFrame(std::span<uint8_t> frame, uint16_t command, std::span<const uint8_t> payload)
{
    const size_t words = payload.size() / 2;
    // The 6 extra bytes are command, length and checksum, two each: 300 payload bytes give N = 150
    // and need 306 bytes of frame.
    if (payload.size() % 2 != 0 || words > 0xFFFF || frame.size() < payload.size() + 6)
        return 0;
    putWord(frame, 0, command);
    putWord(frame, 2, static_cast<uint16_t>(words));
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    const size_t end = 4 + payload.size();
    putWord(frame, end, checksum(frame.first(end)));
    return static_cast<int32_t>(end + 2);
}

int32_t writeErrorFrame(std::span<uint8_t> frame, ErrorFrame kind)
{
    const auto length = static_cast<int32_t>(kind);
    if (frame.size() < static_cast<size_t>(length))
        return 0;
    putWord(frame, 0, 0xFFFF);
    putWord(frame, 2, 0x0000);
    return length;
}

int32_t buildMeasurementFrame(std::span<uint8_t> frame, std::span<const uint8_t> answer)
{
    const size_t c = answer.size();
    if (frame.size() < MeasurementMinBuffer || frame.size() < c + 5)
        return 0;
    std::copy(MeasurementHeader.begin(), MeasurementHeader.end(), frame.begin());
    if (c >= 6) {
        // Answer bytes 1 .. C-4 to frame bytes 10 .. C+5; index C+5 may be the
        // first byte past the buffer, so the copy is cut at the buffer's end.
        const size_t wanted = c - 4;
        // The size test above guarantees at least 74 bytes, so this cannot wrap below zero. With C
        // = 72 and a 77-byte buffer, wanted is 68 and room 67: the last byte is dropped.
        const size_t room = frame.size() - MeasurementHeaderSize;
        std::copy_n(answer.begin() + 1, std::min(wanted, room), frame.begin() + MeasurementHeaderSize);
    }
    // This must follow the copy: with C = 72 the answer runs over bytes 72-73, and the checksum
    // replaces what landed there.
    putWord(frame, MeasurementChecksumAt, checksum(frame.subspan(16, MeasurementChecksumAt - 16)));
    return static_cast<int32_t>(c + 5);
}

FrameCheck checkFrame(std::span<const uint8_t, FrameCopySize> copy)
{
    FrameCheck check;
    check.command = wordAt(copy, 0);
    const size_t words = wordAt(copy, 2);
    if (2 * words + 5 > FrameCopySize - 1)
        return check;
    const size_t end = 2 * words + 4;
    check.valid = wordAt(copy, end) == checksum(std::span<const uint8_t>(copy).first(end));
    return check;
}

} // namespace lydrano::protocol
