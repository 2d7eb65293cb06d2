#include "hid/platform/hidapi/HidrawSysfs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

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
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::vector<uint8_t> bytes(MaxDescriptorSize);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

std::string hidrawDeviceName(const std::string& devicePath)
{
    const std::string dir = hidrawSysfsDir(devicePath);
    if (dir.empty())
        return {};
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(dir + "/device", error);
    return error ? std::string() : target.filename().string();
}

} // namespace hidplatform
