#pragma once
// The emulated instrument's reports as the kernel sees them. Pure byte logic.
//
// Report descriptor: one vendor-defined collection with one input and one
// output report of bytes, without report IDs. With 64 and 64 bytes:
//   06 00 FF     Usage Page (vendor FF00)
//   09 01        Usage (1)
//   A1 01        Collection (application)
//   15 00        Logical Minimum (0)
//   26 FF 00     Logical Maximum (255)
//   75 08        Report Size (8 bits)
//   95 40        Report Count (64)
//   09 01        Usage (1)
//   81 02        Input (data, variable)
//   95 40        Report Count (64)
//   09 01        Usage (1)
//   91 02        Output (data, variable)
//   C0           End Collection
// A program therefore writes 65-byte output reports (report ID 0 first) and
// fetches input reports as 64 bytes, report ID 0 first.
//
// Unsolicited input reports travel on the interrupt channel without a report
// ID byte, since the descriptor declares none: the 64 bytes are the input
// report's bytes 1 to 64 (echo, T, count, words).

#include <array>
#include <cstdint>
#include <vector>

namespace lydrano::uhid_instrument {

inline constexpr int InputReportBytes = 64;

std::vector<uint8_t> instrumentReportDescriptor(int inputBytes, int outputBytes);

// The unsolicited report number k of --push-every: 00 00 02 02, then k as 32
// bits, high byte first, then zeros. k = 258 -> 00 00 02 02 00 00 01 02 00 ...
// Read the way the program reads input reports, it carries two words (the
// counter) and announces two in all.
std::array<uint8_t, InputReportBytes> counterReport(uint32_t k);

} // namespace lydrano::uhid_instrument
