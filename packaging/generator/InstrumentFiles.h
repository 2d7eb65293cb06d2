#pragma once
// The installed files that name the supported instruments (udev rule,
// AppStream metainfo, maintainer scripts) are made from templates at build
// time, with the instrument table filled in, so that the table is written
// down once (InstrumentIds.h). Pure text functions; the executable
// lydrano-instrument-files applies them to a template file.
//
// Placeholders of a template:
//   @UDEV_RULES@              a line of its own: one udev rule line per instrument
//   @APPSTREAM_MODALIASES@    a line of its own: one <modalias> element per
//                             instrument, indented as the placeholder is
//   @INSTRUMENT_HID_IDS@      anywhere: the instruments' HID device name
//                             prefixes, blank-separated ("0003:045B:2000 ...")
//   @NAME@                    anywhere: the value the build defines for NAME
//                             (the release's version and date); a name
//                             without a definition stays as it is

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lydrano::packaging::InstrumentFiles {

// The kernel's name of a USB HID device starts with bus, vendor and product in
// upper-case hex, e.g. "0003:152A:83F0" of "0003:152A:83F0.0004". uhid devices
// that say they are on the USB bus are named alike, so one name serves real
// and emulated instruments.
std::string hidIdPrefix(uint16_t vendorId, uint16_t productId);

// One line per instrument, each ending in a newline:
//   SUBSYSTEM=="hidraw", KERNELS=="0003:152A:83F0.*", TAG+="uaccess"
std::string udevRuleLines();
// One line per instrument, each ending in a newline:
//   <indent><modalias>usb:v152Ap83F0d*</modalias>
std::string modaliasLines(std::string_view indent);
// "0003:045B:2000 0003:152A:83F0 ..." (no trailing blank).
std::string hidIds();

// NAME and its value, from the build.
using Definitions = std::vector<std::pair<std::string, std::string>>;

// The template with every placeholder replaced.
std::string expand(std::string_view templateText, const Definitions& definitions = {});

} // namespace lydrano::packaging::InstrumentFiles
