#pragma once
// Command line of uhid-instrument (see main.cpp for the whole usage text).
// Pure: parsing knows nothing of uhid, so it is table-tested.
//
//   uhid-instrument --pid 83f3 --product ZENOlite --serial 0042 --busy-polls 5 --log /tmp/a.log
//
// The same "--name value" words also change a running emulator's faults
// through its control commands ("set --busy-polls 0"), so one parser serves both.

#include "instrument/VirtualInstrument.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lydrano::uhid_instrument {

struct EmulatorOptions {
    uint16_t vendorId = 0x152A;
    uint16_t productId = 0x83F0;
    std::string product;              // empty: the device has no product string
    std::string serial;               // empty: no serial number
    int outputBytes = 64;             // output report data bytes (the report ID byte not counted)
    std::vector<uint8_t> block;       // initial address block (zero-filled to 125 bytes)
    instrument::VirtualInstrument::Faults faults;
    int pushEveryMs = 0;              // 0: no unsolicited input reports
    bool commands = false;            // read control commands from standard input
    bool exitWithParent = false;      // end (with UHID_DESTROY) when the parent process ends
    std::string logPath;              // empty: no log
    std::string readyFile;            // empty: none
    std::string uhidPath = "/dev/uhid";
    bool help = false;
};

// Parses the arguments after the program name. On a mistake the result has
// no value and *error says what is wrong.
std::optional<EmulatorOptions> parseOptions(std::span<const std::string_view> args, std::string* error);

// Applies further options (control command "set ...") onto options; false and
// *error on a mistake, options unchanged then.
bool applyOptions(EmulatorOptions& options, std::span<const std::string_view> args, std::string* error);

// Splits a command line into words at blanks (no quoting).
std::vector<std::string_view> splitWords(std::string_view line);

extern const char* const UsageText;

} // namespace lydrano::uhid_instrument
