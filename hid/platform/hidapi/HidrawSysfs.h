#pragma once
// What Linux's sysfs tells about a hidraw node beyond what hidapi 0.13 gives:
//
//   /dev/hidraw3  ->  /sys/class/hidraw/hidraw3
//     device                 symlink to the HID device, e.g. .../0003:152A:83F0.000A
//                            (bus:vendor:product.counter; the counter grows
//                            with every HID device the kernel creates)
//     device/report_descriptor   the report descriptor, raw bytes
//
// The descriptor is needed where hidapi cannot fetch it (hid_get_report_descriptor
// came with 0.14); the device name tells a replugged device from the one
// that had the same node before.

#include <cstdint>
#include <string>
#include <vector>

namespace hidplatform {

// The sysfs folder of a "/dev/hidrawN" path; empty for any other path (so a
// path can never lead a read anywhere else).
std::string hidrawSysfsDir(const std::string& devicePath);

// The sysfs file holding the report descriptor of a "/dev/hidrawN" path;
// empty for any other path.
std::string hidrawDescriptorFile(const std::string& devicePath);

// The descriptor of a "/dev/hidrawN" device, read from sysfs; empty when the
// path is not such a node or the file cannot be read.
std::vector<uint8_t> readHidrawDescriptor(const std::string& devicePath);

// The name of the HID device behind a "/dev/hidrawN" node, such as
// "0003:152A:83F0.000A"; empty when it cannot be read.
std::string hidrawDeviceName(const std::string& devicePath);

} // namespace hidplatform
