#pragma once
// Whether a device node that hid_enumerate lists is ready to be opened.
//
// On Linux the kernel creates /dev/hidrawN before udev has given it its owner
// and access list (the uaccess tag of our rule). A scan in that moment would
// try the node too early, fail to open it and never try again, since udev's
// own event for the node then changes nothing in the set of devices. So a node
// udev has not finished with counts as not present yet; udev's event, when it
// has finished, brings it in. Elsewhere every listed node is ready.

#include <string>

namespace hidplatform {

bool deviceNodeReady(const std::string& path);

} // namespace hidplatform
