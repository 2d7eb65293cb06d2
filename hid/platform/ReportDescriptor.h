#pragma once
// What the device layer needs to know from a HID report descriptor: how long
// an output report is, and whether the reports carry a report ID byte. Pure
// byte logic (no hidapi, no Qt), so it is table-tested.
//
// A descriptor is a sequence of items. A short item is one prefix byte
//   bits 7-4 tag, bits 3-2 type (0 main, 1 global, 2 local), bits 1-0 size
//   (0, 1, 2 or 4 data bytes, little-endian)
// followed by its data; a long item is FE, data size, long tag, data.
// Example, a vendor device with one 64-byte output report and no report IDs:
//   06 00 FF     Usage Page (vendor FF00)     global
//   09 01        Usage (1)                    local
//   A1 01        Collection (application)     main
//   75 08        Report Size (8 bits)         global
//   95 40        Report Count (64)            global
//   91 02        Output (data, variable)      main  -> 64 x 8 bits in report 0
//   C0           End Collection               main
// Output report length: 64 bytes + 1 report ID byte = 65.

#include <cstdint>
#include <span>

namespace lydrano::platform {

struct ReportDescriptorSummary {
    // Bytes of the largest output report, report ID byte included (also for
    // devices without report IDs, whose ID byte is 0); 0 when the descriptor
    // declares no output data or cannot be parsed.
    int outputReportLength = 0;
    // The descriptor declares at least one Report ID: every report then
    // starts with its ID byte on the wire.
    bool usesReportIds = false;
    // False when the descriptor is empty, truncated, unbalanced or otherwise
    // malformed; the other fields are then 0 and false.
    bool valid = false;
};

// Parses a report descriptor. Never reads outside `descriptor`.
ReportDescriptorSummary parseReportDescriptor(std::span<const uint8_t> descriptor);

} // namespace lydrano::platform
