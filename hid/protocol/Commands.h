#pragma once
// The command codes of the instrument protocol, sent high byte first in
// bytes 1 and 2 of every output report and echoed in every answer.

#include <cstddef>
#include <cstdint>

namespace lydrano::protocol {

inline constexpr uint16_t CMD_READ_ADDRESS = 0x0120;  // answer: the 125-byte address block
inline constexpr uint16_t CMD_WRITE_ADDRESS = 0x0121; // request: the 125-byte address block
inline constexpr uint16_t CMD_MEASUREMENT = 0x0107;   // answer: turned into a measurement frame

// The address block, the answer of 0x0120 and the request of 0x0121: five
// slots of 25 bytes, carried as 63 words (the last byte 0).
inline constexpr size_t AddressBlockSize = 125;

} // namespace lydrano::protocol
