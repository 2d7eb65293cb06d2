// The hidapi backend on other systems: hidapi's own calls, no lock, polling.

#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QObject>
#include <hidapi.h>

namespace lydrano::platform {

// ---- change notification: none here, the backend polls

// No change notification of the platform's own is used here yet: the backend polls.
std::unique_ptr<QObject> createSystemWatcher(std::function<void()>)
{
    return nullptr;
}

// ---- why a device could not be opened: not known here

// Windows and macOS give an ordinary user every HID device the program can
// use; a failure there is not a question of access rights the user could fix.
OpenFailure openFailureOf(const std::string&)
{
    return OpenFailure::Other;
}

// ---- the exclusive lock: none here, granted

namespace {

// No lock between programs on these platforms yet: every command is granted.
class NoLock : public NodeLock {
public:
    bool tryLock() override { return true; }
    void unlock() override {}
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string&)
{
    return std::make_unique<NoLock>();
}

// ---- the reader thread: hid_read_timeout
//
// The reader where hidapi is the only access to the devices: a hid_device of
// its own (hidapi's error state per handle is not safe to share between
// threads), read with hid_read_timeout. Nothing can wake that read, so the
// reader thread waits in short timeouts and a stop waits out the current one.

namespace {

class HidapiReader : public InputReader {
public:
    explicit HidapiReader(hid_device* device) : device_(device) {}
    ~HidapiReader() override { hid_close(device_); }

    HidapiReader(const HidapiReader&) = delete;
    HidapiReader& operator=(const HidapiReader&) = delete;

    int read(std::span<uint8_t> buf, int timeoutMs) override
    {
        return hid_read_timeout(device_, buf.data(), buf.size(), timeoutMs);
    }
    bool wakes() const override { return false; }
    void wake() override {}

private:
    hid_device* const device_;
};

} // namespace

std::unique_ptr<InputReader> openInputReader(const std::string& path)
{
    hid_device* device = hid_open_path(path.c_str());
    return device ? std::make_unique<HidapiReader>(device) : nullptr;
}

} // namespace lydrano::platform
