#include "hid/platform/hidapi/HidrawSysfs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

// Read with the system's calls, not with std::ifstream or std::filesystem:
// the first stream a program opens sets up the C++ locale machinery, about
// half a megabyte of library code brought in for a few bytes of sysfs.

namespace hidplatform {

std::string hidrawSysfsDir(const std::string& devicePath)
{
    const std::string prefix = "/dev/hidraw";
    if (devicePath.size() <= prefix.size() || devicePath.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::string number = devicePath.substr(prefix.size());
    if (number.size() > 9 || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return {};
    return "/sys/class/hidraw/hidraw" + number;
}

std::string hidrawDescriptorFile(const std::string& devicePath)
{
    const std::string dir = hidrawSysfsDir(devicePath);
    return dir.empty() ? dir : dir + "/device/report_descriptor";
}

std::vector<uint8_t> readHidrawDescriptor(const std::string& devicePath)
{
    // The kernel caps descriptors at this size (HID_MAX_DESCRIPTOR_SIZE).
    constexpr size_t MaxDescriptorSize = 4096;
    const std::string file = hidrawDescriptorFile(devicePath);
    if (file.empty())
        return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<uint8_t> bytes(MaxDescriptorSize);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the end, or an error: what was read so far
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string hidrawDeviceName(const std::string& devicePath)
{
    const std::string dir = hidrawSysfsDir(devicePath);
    if (dir.empty())
        return {};
    char target[PATH_MAX];
    const ssize_t n = ::readlink((dir + "/device").c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target)
        return {};
    const std::string link(target, size_t(n));
    return link.substr(link.rfind('/') + 1); // npos + 1 == 0: the whole link
}

} // namespace hidplatform
