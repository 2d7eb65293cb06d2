// The hidapi backend's Linux side: hidraw nodes, udev and sysfs.

#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/eventfd.h>

namespace lydrano::platform {

// ---- change notification: a libudev monitor
//
// Linux change notification: a libudev monitor on the hidraw subsystem,
// watched from the event loop.

namespace {

class UdevWatcher : public QObject {
public:
    UdevWatcher(udev* context, udev_monitor* monitor, std::function<void()> onChange)
        : udev_(context), monitor_(monitor), onChange_(std::move(onChange)),
          notifier_(udev_monitor_get_fd(monitor), QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &UdevWatcher::drain);
    }

    ~UdevWatcher() override
    {
        notifier_.setEnabled(false);
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }

private:
    // Takes every pending event (the socket is non-blocking), then reports
    // once when any of them was a hidraw event: a burst of events is one
    // rescan, and the kernel source's events for other subsystems (which
    // libudev filters out) cost nothing.
    void drain()
    {
        int received = 0;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            udev_device_unref(device);
            ++received;
        }
        if (received > 0)
            onChange_();
    }

    udev* udev_;
    udev_monitor* monitor_;
    std::function<void()> onChange_;
    QSocketNotifier notifier_;
};

// "udev": events after the daemon applied its rules (the node's permissions
// are then in place). Without a daemon nobody sends those, so listen to the
// kernel's own events instead.
const char* monitorSource()
{
    return QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
}

} // namespace

std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange)
{
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, monitorSource());
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevWatcher>(context, monitor, std::move(onChange));
}

// ---- device nodes: ready once udev has finished with them; descriptor and instance from sysfs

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

std::string nodeInstance(const std::string& path)
{
    return hidrawDeviceName(path);
}

// ---- sysfs beside a hidraw node

// Read with the system's calls, not with std::ifstream or std::filesystem:
// the first stream a program opens sets up the C++ locale machinery, about
// half a megabyte of library code brought in for a few bytes of sysfs.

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

// ---- why a node could not be opened

// hidapi opens /dev/hidrawN with O_RDWR; the same open tells why it failed.
// Should it succeed now (access came in between), the reason was not access.
OpenFailure openFailureOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return OpenFailure::Other;
    }
    return errno == EACCES || errno == EPERM ? OpenFailure::AccessDenied : OpenFailure::Other;
}

// ---- the exclusive lock: flock on a descriptor of the node

namespace {

// A descriptor of the node for the lock alone: flock locks belong to the
// open file, so the lock is this object's, whatever the other descriptors of
// the handle do, and closing it gives the lock up.
class FlockLock : public NodeLock {
public:
    explicit FlockLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~FlockLock() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

    // Only a lock that another holder has refuses the command. A node that
    // cannot be opened or locked at all (gone meanwhile: the transfers then
    // fail; a file system without locks) is no sign that anyone else uses it.
    bool tryLock() override
    {
        if (held_ || fd_ < 0)
            return true;
        int rc;
        do
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            return errno != EWOULDBLOCK;
        held_ = true;
        return true;
    }

    void unlock() override
    {
        if (held_)
            ::flock(fd_, LOCK_UN);
        held_ = false;
    }

private:
    const int fd_;
    bool held_ = false;
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string& path)
{
    return std::make_unique<FlockLock>(path);
}

// ---- the reader thread: the hidraw node itself
//
// The reader on Linux reads the hidraw node itself instead of going through
// hid_read_timeout: hidapi offers no way to wake a blocked read, so a reader
// on it has to poll with a short timeout and wakes the process many times a
// second while nothing happens. Here the thread sleeps in poll() on the node
// and on an eventfd that wake() signals: an idle reader never wakes, and a
// stop is immediate.
//
// The node is opened and read as hidapi's Linux backend does it (open with
// O_RDWR, poll for POLLIN, one read() per report; POLLERR/POLLHUP/POLLNVAL or
// a failed read end the reader; EAGAIN reads as nothing), so the bytes are
// the same: hidraw puts the report ID first only for devices that use report
// IDs. An interrupted poll is simply repeated. The node is also opened
// O_NONBLOCK, so that a read without a wait needs no poll.

namespace {

class HidrawReader : public InputReader {
public:
    HidrawReader(int node, int wakeFd) : node_(node), wake_(wakeFd) {}
    ~HidrawReader() override
    {
        ::close(node_);
        ::close(wake_);
    }

    HidrawReader(const HidrawReader&) = delete;
    HidrawReader& operator=(const HidrawReader&) = delete;

    int read(std::span<uint8_t> buf, int timeoutMs) override
    {
        // Without a wait (a reader taking a batch) one read() per report and
        // one for the EAGAIN at the end: no poll. A wake then ends the next
        // read that waits.
        if (timeoutMs == 0)
            return readReport(buf);
        pollfd fds[2] = {{node_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready;
        do
            ready = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return -1;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count); // consume the wake
            return 0;
        }
        if (ready == 0)
            return 0;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
        return readReport(buf);
    }

    bool wakes() const override { return true; }

    void wake() override
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

private:
    // The node is non-blocking: nothing queued reads as 0.
    int readReport(std::span<uint8_t> buf)
    {
        const ssize_t n = ::read(node_, buf.data(), buf.size());
        if (n < 0)
            return errno == EAGAIN || errno == EINPROGRESS ? 0 : -1;
        return int(n);
    }

    const int node_;
    const int wake_;
};

} // namespace

std::unique_ptr<InputReader> openInputReader(const std::string& path)
{
    const int node = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (node < 0)
        return nullptr;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(node);
        return nullptr;
    }
    return std::make_unique<HidrawReader>(node, wakeFd);
}

} // namespace lydrano::platform
