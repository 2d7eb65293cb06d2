// The real backend, on hidapi.
//
// Each opened device holds two handles on the same path: an InputReader only
// for the reader thread (HidapiPlatform.h: on Linux the hidraw node itself, so
// that a stop can wake it; on Windows an overlapped read that a stop
// cancels), and a ControlChannel for the control transfers of the main
// thread (HidapiPlatform.h: a hidapi handle on Linux, the HID class driver's
// own calls on Windows). hidapi keeps an error string per handle that is not
// safe to share between threads, and the split mirrors the ordinary and the
// overlapped read handle of the platform's own HID stack.
//
// Report ID bytes: hidapi reads a report of a device without report IDs
// without any ID byte (it strips Windows' leading 0). The seam wants the ID
// first, 0 for such devices, so readInput puts the 0 back when the device
// declares no IDs (or cannot be read: vendor devices, the
// instruments among them, mostly use none). Writes and control reads already
// take and give the ID byte first, 0 when unused.

#include "hid/platform/HidBackend.h"
#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QTimer>

#include <hidapi.h>

#include <mutex>
#include <string>
#include <unordered_set>

namespace lydrano::platform {

namespace {

// hid_init once per process, hid_exit at its end.
//
// Several backends may live in one process, each used from a thread of its
// own (lydrano-address writes several instruments at once). hidapi's
// enumeration and open keep a process-wide error string, which they free
// and set again without a lock (and call hid_init, which may set the
// locale): they run one at a time, under this lock. The transfers of an
// opened device touch only that device's own state.
std::mutex& libraryCalls()
{
    static std::mutex lock;
    return lock;
}

bool hidapiReady()
{
    static const struct Library {
        bool ok = hid_init() == 0;
        ~Library()
        {
            if (ok)
                hid_exit();
        }
    } library;
    return library.ok;
}

QString fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

class HidapiHandle : public DeviceHandle {
public:
    HidapiHandle(std::unique_ptr<InputReader> reader, std::unique_ptr<ControlChannel> control,
                 std::unique_ptr<NodeLock> lock)
        : reader_(std::move(reader)), control_(std::move(control)), descriptor_(control_->reports()),
          lock_(std::move(lock))
    {
    }

    // Both sides open for reading and writing or not at all.
    bool readWrite() const override { return true; }

    int readInput(std::span<uint8_t> buf, int timeoutMs) override
    {
        if (buf.size() < 2)
            return -1;
        if (descriptor_.usesReportIds)
            return reader_->read(buf, timeoutMs);
        const int n = reader_->read(buf.subspan(1), timeoutMs);
        if (n <= 0)
            return n;
        buf[0] = 0;
        return n + 1;
    }

    bool canWakeReader() const override { return reader_->wakes(); }
    void wakeReader() override { reader_->wake(); }

    bool setOutputReport(std::span<const uint8_t> report) override { return control_->setOutputReport(report); }
    int getInputReport(std::span<uint8_t> report) override { return control_->getInputReport(report); }

    bool lockExclusive() override { return lock_->tryLock(); }
    void unlockExclusive() override { lock_->unlock(); }

    int outputReportLength() override { return descriptor_.outputReportLength; }

    bool setInputQueueLength(Queue queue, int n) override
    {
        return queue == Queue::Ordinary ? control_->setInputQueueLength(n) : reader_->setInputQueueLength(n);
    }

private:
    const std::unique_ptr<InputReader> reader_;
    const std::unique_ptr<ControlChannel> control_;
    const ReportDescriptorSummary descriptor_;
    const std::unique_ptr<NodeLock> lock_;
};

class HidapiBackend : public Backend {
public:
    HidapiBackend() : ready_(hidapiReady())
    {
        auto report = [this] {
            const auto callback = callback_; // it may replace itself
            if (callback)
                callback();
        };
        watcher_ = createSystemWatcher(report);
        if (!watcher_)
            watcher_ = createPollingWatcher(report);
    }

    std::vector<DeviceInfo> enumerate() override
    {
        std::vector<DeviceInfo> devices;
        if (!ready_)
            return devices;
        const std::lock_guard lock(libraryCalls());
        hid_device_info* list = hid_enumerate(0, 0);
        // hidapi lists a device once per top-level collection; the path is the key.
        std::unordered_set<std::string> seen;
        for (const hid_device_info* d = list; d; d = d->next) {
            if (!d->path || !seen.insert(d->path).second || !deviceNodeReady(d->path))
                continue;
            devices.push_back({d->path, d->vendor_id, d->product_id, fromWide(d->product_string),
                               fromWide(d->serial_number), nodeInstance(d->path)});
        }
        hid_free_enumeration(list);
        return devices;
    }

    OpenResult open(const std::string& path) override
    {
        if (!ready_)
            return OpenResult::refused(OpenFailure::Other);
        auto reader = openInputReader(path);
        if (!reader)
            return OpenResult::refused(openFailureOf(path));
        std::unique_ptr<ControlChannel> control;
        {
            const std::lock_guard lock(libraryCalls());
            control = openControlChannel(path);
        }
        if (!control)
            return OpenResult::refused(openFailureOf(path));
        return {std::make_unique<HidapiHandle>(std::move(reader), std::move(control), nodeLock(path))};
    }

    void setChangeCallback(std::function<void()> callback) override { callback_ = std::move(callback); }

private:
    const bool ready_;
    std::function<void()> callback_;
    std::unique_ptr<QObject> watcher_; // after callback_: destroyed first
};

} // namespace

std::unique_ptr<Backend> createSystemBackend()
{
    return std::make_unique<HidapiBackend>();
}

// Polling change notification, for platforms without a device monitor here
// and as the fallback where the monitor cannot be made.
std::unique_ptr<QObject> createPollingWatcher(std::function<void()> onChange, std::chrono::milliseconds interval)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(interval);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onChange));
    timer->start();
    return timer;
}

} // namespace lydrano::platform
