#pragma once
// Why hid_open_path could not open a device. hidapi reports only a text, and
// errno after it has passed through hidapi's own calls; the reason is asked of
// the node itself instead.

#include "hid/platform/HidBackend.h"

#include <string>

namespace hidplatform {

// Called right after hid_open_path(path) failed. AccessDenied when this user
// may not open the node for reading and writing; Other for any other reason,
// and everywhere the platform has no such node.
OpenFailure openFailureOf(const std::string& path);

} // namespace hidplatform
