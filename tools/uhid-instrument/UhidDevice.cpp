/*
 * Holds one descriptor on the uhid device and exchanges struct uhid_event records with the kernel
 * over it. open must succeed before create; after that readEvent delivers the kernel's requests,
 * and the send and reply methods write through the private write. Failed reads and writes leave
 * their text in lastError_, while open and create return theirs. destroy ends the device and
 * closes the descriptor, after which open is needed again. findHidrawNode stands apart and finds
 * the device's node in sysfs by the phys string given to create.
 */
#include "tools/uhid-instrument/UhidDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lydrano::uhid_instrument {

namespace {

// The fields of struct uhid_event are packed, so they are passed by address.
void copyText(uint8_t* dst, size_t capacity, const std::string& text)
{
    // Longer text is cut. For phys that matters: findHidrawNode compares the full string, so one
    // that was cut here would not be found.
    const size_t n = std::min(text.size(), capacity - 1); // keep the terminating zero
    std::memcpy(dst, text.data(), n);
}

constexpr unsigned UhidMajor = 10;  // the misc devices
constexpr unsigned UhidMinor = 239; // UHID_MINOR

// The emulator runs as root under sudo: the path it is given may name only
// the uhid device itself (misc major 10, minor 239, which the kernel fixes
// for uhid), so that no other device is opened as root, let alone written
// uhid events into. Checked before the open, since opening some devices
// already acts, and again on the descriptor, since the name may have been
// replaced in between.
bool isUhidDevice(const struct stat& st)
{
    return S_ISCHR(st.st_mode) && major(st.st_rdev) == UhidMajor && minor(st.st_rdev) == UhidMinor;
}

} // namespace

UhidDevice::~UhidDevice()
{
    // Does nothing after an explicit destroy, which leaves fd_ at -1.
    destroy();
}

std::string UhidDevice::open(const std::string& uhidPath)
{
    struct stat before {};
    if (::stat(uhidPath.c_str(), &before) != 0)
        return "cannot open " + uhidPath + ": " + std::strerror(errno);
    const std::string notUhid = uhidPath + " is not the uhid device (character device 10:239)";
    if (!isUhidDevice(before))
        return notUhid;
    // O_CLOEXEC keeps the descriptor out of programs started from here; a copy held there would
    // keep the device alive after this one is closed.
    fd_ = ::open(uhidPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return "cannot open " + uhidPath + ": " + std::strerror(errno);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !isUhidDevice(opened)) {
        ::close(fd_);
        fd_ = -1;
        return notUhid;
    }
    return {};
}

std::string UhidDevice::create(const UhidDeviceDescription& description)
{
    // rd_data is a fixed array of this size, so the check has to come before the copy below.
    if (description.descriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
        return "report descriptor too long";
    if (fd_ < 0)
        return "uhid is not open";

    // Zeroed, so the text fields end in a zero and no stray memory reaches the kernel.
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    copyText(ev.u.create2.name, sizeof ev.u.create2.name, description.name);
    copyText(ev.u.create2.phys, sizeof ev.u.create2.phys, description.phys);
    copyText(ev.u.create2.uniq, sizeof ev.u.create2.uniq, description.uniq);
    ev.u.create2.rd_size = static_cast<uint16_t>(description.descriptor.size());
    ev.u.create2.bus = description.bus;
    ev.u.create2.vendor = description.vendorId;
    ev.u.create2.product = description.productId;
    ev.u.create2.version = description.version;
    std::copy(description.descriptor.begin(), description.descriptor.end(), ev.u.create2.rd_data);
    if (!write(ev)) {
        // The descriptor is given up as well, so a new attempt has to start with open. The text is
        // built before close, while lastError_ still describes the write.
        const std::string error = "UHID_CREATE2 failed: " + lastError_;
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    created_ = true;
    return {};
}

void UhidDevice::destroy()
{
    if (fd_ < 0)
        return;
    // A descriptor that was opened but never got a device has nothing to destroy. The result of
    // the write is not needed, because closing the descriptor removes the device too.
    if (created_) {
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        write(ev);
        created_ = false;
    }
    ::close(fd_);
    fd_ = -1;
}

// Sends the full struct whatever the event type; the kernel takes one event per write. Anything
// but a complete write counts as a failure.
bool UhidDevice::write(const uhid_event& ev)
{
    const ssize_t n = ::write(fd_, &ev, sizeof ev);
    if (n == static_cast<ssize_t>(sizeof ev))
        return true;
    lastError_ = n < 0 ? std::strerror(errno) : "short write";
    return false;
}

// Events without a case below, such as start or close, come back with only their type set.
std::optional<UhidEvent> UhidDevice::readEvent()
{
    uhid_event ev{};
    const ssize_t n = ::read(fd_, &ev, sizeof ev);
    if (n <= 0) {
        lastError_ = n < 0 ? std::strerror(errno) : "end of file";
        return std::nullopt;
    }
    UhidEvent out;
    out.type = ev.type;
    switch (ev.type) {
    case UHID_OUTPUT: {
        // Limits the size to the event's data array, so that assign cannot read past it.
        const size_t size = std::min<size_t>(ev.u.output.size, UHID_DATA_MAX);
        out.reportType = ev.u.output.rtype;
        out.data.assign(ev.u.output.data, ev.u.output.data + size);
        break;
    }
    case UHID_GET_REPORT:
        // The reply must carry this id, by which the kernel matches it to the waiting request.
        out.id = ev.u.get_report.id;
        out.reportNumber = ev.u.get_report.rnum;
        out.reportType = ev.u.get_report.rtype;
        break;
    case UHID_SET_REPORT: {
        const size_t size = std::min<size_t>(ev.u.set_report.size, UHID_DATA_MAX);
        out.id = ev.u.set_report.id;
        out.reportNumber = ev.u.set_report.rnum;
        out.reportType = ev.u.set_report.rtype;
        out.data.assign(ev.u.set_report.data, ev.u.set_report.data + size);
        break;
    }
    default:
        break;
    }
    return out;
}

bool UhidDevice::sendInput(std::span<const uint8_t> data)
{
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    // Data beyond UHID_DATA_MAX is cut off, not sent as a second report.
    const size_t n = std::min<size_t>(data.size(), UHID_DATA_MAX);
    ev.u.input2.size = static_cast<uint16_t>(n);
    std::copy_n(data.begin(), n, ev.u.input2.data);
    return write(ev);
}

bool UhidDevice::replyGetReport(uint32_t id, std::span<const uint8_t> data, uint16_t err)
{
    uhid_event ev{};
    ev.type = UHID_GET_REPORT_REPLY;
    ev.u.get_report_reply.id = id;
    ev.u.get_report_reply.err = err;
    // With an error the reply carries no bytes, even if data was passed.
    const size_t n = err ? 0 : std::min<size_t>(data.size(), UHID_DATA_MAX);
    ev.u.get_report_reply.size = static_cast<uint16_t>(n);
    std::copy_n(data.begin(), n, ev.u.get_report_reply.data);
    return write(ev);
}

bool UhidDevice::replySetReport(uint32_t id, uint16_t err)
{
    uhid_event ev{};
    ev.type = UHID_SET_REPORT_REPLY;
    ev.u.set_report_reply.id = id;
    ev.u.set_report_reply.err = err;
    return write(ev);
}

// Returns string literals, which the caller must not free; types not listed give "other".
const char* uhidEventName(uint32_t type)
{
    switch (type) {
    case UHID_START: return "start";
    case UHID_STOP: return "stop";
    case UHID_OPEN: return "open";
    case UHID_CLOSE: return "close";
    case UHID_OUTPUT: return "output";
    case UHID_GET_REPORT: return "get_report";
    case UHID_SET_REPORT: return "set_report";
    default: return "other";
    }
}

std::string findHidrawNode(const std::string& phys, const std::string& sysRoot)
{
    namespace fs = std::filesystem;
    // With ec a missing class directory yields an empty loop, and so an empty result, instead of
    // an exception.
    std::error_code ec;
    const fs::path classDir = fs::path(sysRoot) / "class/hidraw";
    for (const auto& entry : fs::directory_iterator(classDir, ec)) {
        // An entry whose uevent cannot be opened gives no lines and is passed over.
        std::ifstream uevent(entry.path() / "device/uevent");
        std::string line;
        while (std::getline(uevent, line)) {
            // Compares the whole line, so a phys ending in "1" does not match a device whose phys
            // ends in "10".
            if (line == "HID_PHYS=" + phys)
                return "/dev/" + entry.path().filename().string();
        }
    }
    return {};
}

} // namespace lydrano::uhid_instrument
