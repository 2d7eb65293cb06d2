#pragma once
// The supported instruments, by USB vendor and product ID. A device is an
// instrument when both IDs equal one row; nothing else about it counts.

#include <algorithm>
#include <array>
#include <cstdint>

namespace lydrano::protocol {

struct InstrumentId {
    uint16_t vendorId;
    uint16_t productId;
};

inline constexpr std::array<InstrumentId, 5> InstrumentIds{{
    {0x045B, 0x2000},
    {0x152A, 0x83F0},
    {0x152A, 0x83F1},
    {0x152A, 0x83F2},
    {0x152A, 0x83F3},
}};

constexpr bool isInstrument(uint16_t vendorId, uint16_t productId)
{
    return std::any_of(InstrumentIds.begin(), InstrumentIds.end(), [&](const InstrumentId& id) {
        return id.vendorId == vendorId && id.productId == productId;
    });
}

} // namespace lydrano::protocol
