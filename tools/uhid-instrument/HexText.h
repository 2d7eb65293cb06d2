#pragma once
// Bytes as hex text and back, for the emulator's log and its control commands.
//   toHex({0x00, 0x01, 0x20})  -> "000120"
//   fromHex("00 01 20")        -> {0x00, 0x01, 0x20}   (blanks between bytes allowed)
//   fromHex("0g")              -> nullopt               (not hex, or an odd digit count)

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lydrano::uhid_instrument {

std::string toHex(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> fromHex(std::string_view text);

} // namespace lydrano::uhid_instrument
