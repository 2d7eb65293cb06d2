// Windows gives an ordinary user every HID device the program uses; a device
// that cannot be opened for reading and writing is mostly one that another
// program holds without sharing it. That is the one failure the user can fix
// (AccessFix_windows.cpp says how), so it counts as AccessDenied.

#include "hid/platform/hidapi/NodeAccess.h"
#include "hid/platform/hidapi/WindowsHid.h"

namespace hidplatform {

OpenFailure openFailureOf(const std::string& path)
{
    if (!windows::openDevice(path, false).invalid())
        return OpenFailure::Other; // open now: it was something passing
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? OpenFailure::AccessDenied
                                                                             : OpenFailure::Other;
}

} // namespace hidplatform
