// The reader on Windows: an overlapped ReadFile on a handle of its own,
// waited for together with an event that wake() sets, so that an idle reader
// never wakes and a stop is immediate. Each read asks for the device's whole
// input report length (HidP_GetCaps): the HID class driver refuses shorter
// reads. A read that a timeout or a wake interrupts stays pending, and the
// report it brings is the next read()'s, so none is lost in between; the
// destructor cancels it (CancelIoEx) and waits for the cancel to finish
// before the buffer goes.
//
// The bytes are given as hid_read gives them: Windows puts a report ID byte
// first also for devices without report IDs (0 then), and that 0 is dropped.

#include "hid/platform/hidapi/InputReader.h"
#include "hid/platform/hidapi/WindowsHid.h"

extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <vector>

namespace hidplatform {

namespace {

using windows::OwnedHandle;

class OverlappedReader : public InputReader {
public:
    OverlappedReader(OwnedHandle device, int reportLength)
        : device_(std::move(device)),
          done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          report_(size_t(reportLength))
    {
    }
    ~OverlappedReader() override
    {
        if (pending_) {
            DWORD n = 0;
            CancelIoEx(device_.get(), &overlapped_);
            GetOverlappedResult(device_.get(), &overlapped_, &n, TRUE);
        }
    }

    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    bool usable() const { return !done_.invalid() && !wake_.invalid() && !report_.empty(); }

    int read(std::span<uint8_t> buf, int timeoutMs) override
    {
        if (!pending_ && !start())
            return -1;
        const HANDLE events[] = {done_.get(), wake_.get()};
        const DWORD waited = WaitForMultipleObjects(2, events, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
        if (waited == WAIT_OBJECT_0 + 1 || waited == WAIT_TIMEOUT)
            return 0;
        if (waited != WAIT_OBJECT_0)
            return -1;
        pending_ = false;
        DWORD n = 0;
        if (!GetOverlappedResult(device_.get(), &overlapped_, &n, FALSE))
            return -1;
        const bool noId = n > 0 && report_[0] == 0;
        const auto first = report_.begin() + (noId ? 1 : 0);
        const size_t count = std::min(size_t(n) - (noId ? 1 : 0), buf.size());
        std::copy_n(first, count, buf.begin());
        return int(count);
    }

    bool wakes() const override { return true; }
    void wake() override { SetEvent(wake_.get()); }

    // The HID class driver keeps this many input reports for the handle,
    // for the reads to take in turn.
    bool setInputQueueLength(int n) override { return HidD_SetNumInputBuffers(device_.get(), ULONG(n)); }

private:
    bool start()
    {
        overlapped_ = {};
        overlapped_.hEvent = done_.get();
        if (!ReadFile(device_.get(), report_.data(), DWORD(report_.size()), nullptr, &overlapped_)
            && GetLastError() != ERROR_IO_PENDING)
            return false;
        pending_ = true; // also when it finished at once: done_ is set then
        return true;
    }

    const OwnedHandle device_;
    const OwnedHandle done_; // manual reset, as ReadFile wants it
    const OwnedHandle wake_; // auto reset: one wake ends one read
    std::vector<uint8_t> report_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
};

} // namespace

std::unique_ptr<InputReader> openInputReader(const std::string& path)
{
    OwnedHandle device = windows::openDevice(path, true);
    if (device.invalid())
        return nullptr;
    const int length = windows::reportCaps(device.get()).inputLength;
    auto reader = std::make_unique<OverlappedReader>(std::move(device), length);
    return reader->usable() ? std::move(reader) : nullptr;
}

} // namespace hidplatform
