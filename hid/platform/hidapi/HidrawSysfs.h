#pragma once
// Where Linux keeps a hidraw device's report descriptor, for hidapi versions
// that cannot fetch it (hid_get_report_descriptor came with 0.14).
//
//   /dev/hidraw3  ->  /sys/class/hidraw/hidraw3/device/report_descriptor

#include <cstdint>
#include <string>
#include <vector>

namespace hidplatform {

// The sysfs file of a "/dev/hidrawN" path; empty for any other path (so a
// path can never lead the read anywhere else).
std::string hidrawDescriptorFile(const std::string& devicePath);

// The descriptor of a "/dev/hidrawN" device, read from sysfs; empty when the
// path is not such a node or the file cannot be read.
std::vector<uint8_t> readHidrawDescriptor(const std::string& devicePath);

} // namespace hidplatform
