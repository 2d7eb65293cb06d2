#pragma once
// The name under which a HID device is listed and selected. Names are
// compared exactly (case and blanks count), so two devices that report the
// same product text and no serial number share a name.
//
//   product "Tormel7", serial ""        -> "Tormel7"
//   product "Tormel7", serial "A0042"   -> "Tormel7 (Serial=A0042)"
//   product "", VID 0x045B, PID 0x2000  -> "Device VID=045B PID=2000"

#include "hid/platform/HidBackend.h"

#include <QString>

#include <cstdint>

namespace lydrano::link {

// The product text when it is not empty, else "Device VID=%.4x PID=%.4x" with
// upper-case hex digits; then " (Serial=%s)" when the serial is not empty.
QString deviceDisplayName(uint16_t vendorId, uint16_t productId, const QString& product, const QString& serial);
// The same, of what the backend reports of a device (path and instance unused).
QString deviceDisplayName(const platform::DeviceInfo& info);

// The HID tester's item for a device that is present but could not be
// opened: its display name and a mark that says so.
//   "Tormel7", AccessDenied -> "Tormel7 [cannot open: permission denied]"
//   "Tormel7", Other        -> "Tormel7 [cannot open]"
QString unopenedItemText(const QString& name, platform::OpenFailure failure);

// A 16-bit value as the names and the messages write it: at least four hex
// digits, zero-padded, A to F in upper case.
//   0x045B -> "045B"     0x0121 -> "0121"     0xABCD -> "ABCD"
QString hexWord(uint16_t value);

} // namespace lydrano::link
