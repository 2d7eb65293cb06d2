// The reader where hidapi is the only access to the devices: a hid_device of
// its own (hidapi's error state per handle is not safe to share between
// threads), read with hid_read_timeout. Nothing can wake that read, so the
// reader thread waits in short timeouts and a stop waits out the current one.

#include "hid/platform/hidapi/InputReader.h"

#include <hidapi.h>

namespace hidplatform {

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

} // namespace hidplatform
