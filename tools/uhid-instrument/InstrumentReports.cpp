#include "tools/uhid-instrument/InstrumentReports.h"

#include <initializer_list>

namespace lydrano::uhid_instrument {

namespace {

// Byte by byte, not vector::insert: an insert of an initializer list that
// reallocates makes GCC 12 at -O3 report -Warray-bounds on the empty move of
// the elements behind the insertion point at end(), where nothing is read or
// written (a false positive; push_back draws none).
void append(std::vector<uint8_t>& rd, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        rd.push_back(b);
}

void appendReportCount(std::vector<uint8_t>& rd, int n)
{
    if (n <= 0xFF) {
        append(rd, {0x95, static_cast<uint8_t>(n)});
    } else {
        append(rd, {0x96, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)});
    }
}

} // namespace

std::vector<uint8_t> instrumentReportDescriptor(int inputBytes, int outputBytes)
{
    std::vector<uint8_t> rd = {
        0x06, 0x00, 0xFF, // Usage Page (vendor FF00)
        0x09, 0x01,       // Usage (1)
        0xA1, 0x01,       // Collection (application)
        0x15, 0x00,       //   Logical Minimum (0)
        0x26, 0xFF, 0x00, //   Logical Maximum (255)
        0x75, 0x08,       //   Report Size (8)
    };
    appendReportCount(rd, inputBytes);
    append(rd, {0x09, 0x01, 0x81, 0x02}); // Usage (1), Input (data, variable)
    appendReportCount(rd, outputBytes);
    append(rd, {0x09, 0x01, 0x91, 0x02}); // Usage (1), Output (data, variable)
    rd.push_back(0xC0);                            // End Collection
    return rd;
}

std::array<uint8_t, InputReportBytes> counterReport(uint32_t k)
{
    std::array<uint8_t, InputReportBytes> report{};
    report[2] = 2; // T
    report[3] = 2; // words in this report
    report[4] = static_cast<uint8_t>(k >> 24);
    report[5] = static_cast<uint8_t>(k >> 16);
    report[6] = static_cast<uint8_t>(k >> 8);
    report[7] = static_cast<uint8_t>(k);
    return report;
}

} // namespace lydrano::uhid_instrument
