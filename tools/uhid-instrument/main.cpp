// uhid-instrument: a virtual instrument behind a real kernel HID device, for
// testing the program's real HID path (hidraw, udev, reader threads) on a
// Linux machine or guest that has /dev/uhid. Usage: --help.

#include "tools/uhid-instrument/Emulator.h"
#include "tools/uhid-instrument/EmulatorOptions.h"

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    auto options = lydrano::uhid_instrument::parseOptions(args, &error);
    if (!options) {
        std::fprintf(stderr, "uhid-instrument: %s\n%s", error.c_str(), lydrano::uhid_instrument::UsageText);
        return 2;
    }
    if (options->help) {
        std::fputs(lydrano::uhid_instrument::UsageText, stdout);
        return 0;
    }
    if (options->exitWithParent)
        prctl(PR_SET_PDEATHSIG, SIGTERM); // SIGTERM is turned into a clean UHID_DESTROY
    return lydrano::uhid_instrument::Emulator(std::move(*options)).run();
}
