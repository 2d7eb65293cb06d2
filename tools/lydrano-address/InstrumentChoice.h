#pragma once
// Which connected instrument a --device value means. Tried in this order,
// the first kind that matches any instrument decides:
//
//   1. exactly the display name, the serial number or the node, as the
//      instrument gives it or as the text output writes it (TerminalText.h)
//        "ZENOlite K41 (Serial=0815)", "0815", "/dev/hidraw3",
//        "\\?\hid#vid_152a&pid_83f0#..." or "\\\\?\\hid#vid_152a&pid_83f0#..."
//   2. the USB IDs as VID:PID, four hexadecimal digits each, any case
//        "152a:83f1", "152A:83F1"
//   3. a part of the display name, any case
//        "zenolite", "k41", "serial=0815"
//
// So an exact name wins over a name it is part of: with "Tormel7" and
// "Tormel7 (Serial=A0042)" connected, "Tormel7" is the first alone. The
// caller treats more than one match as an error that names them, since
// writing the wrong one of two instruments cannot be undone.

#include "tools/lydrano-address/AddressLink.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace lydrano::address_tool::InstrumentChoice {

// The USB IDs as lsusb writes them: "152a:83f1".
QString usbId(uint16_t vendorId, uint16_t productId);
inline QString usbId(const InstrumentEntry& i) { return usbId(i.vendorId, i.productId); }

// The instruments of `present` that `selector` picks, in list order; empty
// when none does.
std::vector<InstrumentEntry> matching(const std::vector<InstrumentEntry>& present, const QString& selector);

} // namespace lydrano::address_tool::InstrumentChoice
