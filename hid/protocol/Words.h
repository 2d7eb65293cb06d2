#pragma once
// 16-bit numbers in the protocol's byte order: high byte first.
//   putWord(b, 0, 0x0120) -> b[0] = 01, b[1] = 20

#include <cstddef>
#include <cstdint>
#include <span>

namespace lydrano::protocol {

inline void putWord(std::span<uint8_t> out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

inline uint16_t wordAt(std::span<const uint8_t> in, size_t at)
{
    return static_cast<uint16_t>(in[at] << 8 | in[at + 1]);
}

} // namespace lydrano::protocol
