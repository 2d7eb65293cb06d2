/*
 * Answers readiness from udev's record of the node, and descriptor and instance from sysfs,
 * keeping no state between calls.
 */
#include "hid/platform/hidapi/DeviceNode.h"
#include "hid/platform/hidapi/HidrawSysfs.h"

#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hidplatform {

bool deviceNodeReady(const std::string& path)
{
    if (::access("/run/udev/control", F_OK) != 0)
        return true; // no udev daemon: nothing will ever finish the node
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    udev* context = udev_new();
    if (!context)
        return true;
    // Looked up by device number, so the path's spelling doesn't matter; a null result counts as
    // not ready.
    udev_device* device = udev_device_new_from_devnum(context, 'c', st.st_rdev);
    const bool ready = device && udev_device_get_is_initialized(device) > 0;
    if (device)
        udev_device_unref(device);
    udev_unref(context);
    return ready;
}

std::vector<uint8_t> nodeReportDescriptor(const std::string& path)
{
    return readHidrawDescriptor(path);
}

// Last component of the node's sysfs device link; empty unless path is /dev/hidraw plus digits.
std::string nodeInstance(const std::string& path)
{
    return hidrawDeviceName(path);
}

} // namespace hidplatform
