#pragma once
// What the system tells about a device node that hid_enumerate lists, beyond
// what hidapi gives.
//
// Ready: on Linux the kernel creates /dev/hidrawN before udev has given it its
// owner and access list (the uaccess tag of our rule). A scan in that moment
// would try the node too early, fail to open it and never try again, since
// udev's own event for the node then changes nothing in the set of devices. So
// a node udev has not finished with counts as not present yet; udev's event,
// when it has finished, brings it in. Elsewhere every listed node is ready.
//
// Descriptor and instance: on Linux read from sysfs (HidrawSysfs.h); empty
// elsewhere, where hidapi fetches the descriptor itself (0.14 on) and paths are
// not reused.

#include <cstdint>
#include <string>
#include <vector>

namespace hidplatform {

bool deviceNodeReady(const std::string& path);

// The report descriptor as the system keeps it; empty when it has none to give.
std::vector<uint8_t> nodeReportDescriptor(const std::string& path);

// See DeviceInfo::instance: what tells this device from an earlier one that had
// the same path; empty where paths are not reused.
std::string nodeInstance(const std::string& path);

} // namespace hidplatform
