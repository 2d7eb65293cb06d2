/*
 * Keeps virtual HID devices in memory and carries their reports to and from the code that drives
 * them. A pushed report enters the device's queue, and a read on one of its handles takes it out
 * under the device's mutex. Output reports and requested input reports pass the queue by and go
 * straight to the hooks on the calling thread. Plugging and unplugging change the list and the
 * path map together and then post a change. A handle shares ownership of its device, so after an
 * unplug it still exists while its transfers fail.
 */
#include "hid/platform/sim/SimBackend.h"

#include <algorithm>
#include <chrono>

namespace lydrano::platform {

// ---- SimDevice --------------------------------------------------------------

SimDevice::SimDevice(SimDeviceDescription description, std::string path) : description_(std::move(description)), path_(std::move(path)) {}

void SimDevice::pushInputReport(std::vector<uint8_t> report)
{
    {
        std::lock_guard lock(mutex_);
        inputQueue_.push_back(std::move(report));
    }
    cv_.notify_all();
}

std::thread::id SimDevice::lastBatchReader() const
{
    std::lock_guard lock(mutex_);
    return lastBatchReader_;
}

size_t SimDevice::queuedInputReports() const
{
    std::lock_guard lock(mutex_);
    return inputQueue_.size();
}

int SimDevice::readCalls() const
{
    std::lock_guard lock(mutex_);
    return readCalls_;
}

int SimDevice::readsInProgress() const
{
    std::lock_guard lock(mutex_);
    return readsInProgress_;
}

int SimDevice::closedDuringRead() const
{
    std::lock_guard lock(mutex_);
    return closedDuringRead_;
}

// Waits, then decides in a fixed order: an unplugged device gives -1 even with reports still
// queued, an empty queue gives 0 (timeout or wake), and otherwise one report is taken. A negative
// timeout waits without limit, 0 only looks.
int SimDevice::readInput(std::span<uint8_t> buf, int timeoutMs, ReaderSide& side)
{
    std::unique_lock lock(mutex_);
    ++readCalls_;
    ++readsInProgress_;
    side.reading = true;
    // Declared after the lock, so it is destroyed first and the counters still change under the
    // mutex.
    struct Leave { // however the read ends
        SimDevice& d;
        ReaderSide& s;
        ~Leave()
        {
            --d.readsInProgress_;
            s.reading = false;
        }
    } leave{*this, side};
    const auto ready = [&] { return unplugged_ || side.wakeRequest || !inputQueue_.empty(); };
    if (timeoutMs < 0)
        cv_.wait(lock, ready);
    else
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (unplugged_)
        return -1;
    // A wake that meets a queued report is used up as well: this read returns the report, and the
    // next one waits as usual.
    side.wakeRequest = false;
    if (inputQueue_.empty())
        return 0;
    const std::vector<uint8_t> report = std::move(inputQueue_.front());
    inputQueue_.pop_front();
    if (timeoutMs == 0)
        lastBatchReader_ = std::this_thread::get_id();
    // A 5-byte report read into 3 bytes gives 3; the other 2 are lost, since the report has
    // already left the queue.
    const size_t n = std::min(report.size(), buf.size()); // a read truncates, as on hidraw
    std::copy_n(report.begin(), n, buf.begin());
    return int(n);
}

void SimDevice::wake(ReaderSide& side)
{
    {
        std::lock_guard lock(mutex_);
        side.wakeRequest = true;
    }
    // All handles of the device wait on one condition variable. Notifying a single waiter could
    // pick a reader whose own condition is still false and leave the intended one asleep.
    cv_.notify_all();
}

void SimDevice::closed(const ReaderSide& side)
{
    std::lock_guard lock(mutex_);
    // Waiting releases the mutex but leaves the flag set, so a handle destroyed while its reader
    // sleeps is counted here.
    if (side.reading)
        ++closedDuringRead_;
}

void SimDevice::markUnplugged()
{
    present_ = false;
    {
        // Set under the mutex, or the change could fall between a reader's check and its sleep,
        // and the notification would be lost.
        std::lock_guard lock(mutex_);
        unplugged_ = true;
    }
    cv_.notify_all();
}

// ---- SimHandle --------------------------------------------------------------

class SimHandle : public DeviceHandle {
public:
    explicit SimHandle(std::shared_ptr<SimDevice> device) : device_(std::move(device)), readWrite_(device_->description_.readWrite)
    {
        ++device_->openHandles_;
    }
    ~SimHandle() override
    {
        // A handle destroyed while it holds the lock gives it up, so that another handle can take
        // it.
        unlockExclusive();
        device_->closed(side_);
        --device_->openHandles_;
    }

    bool readWrite() const override { return readWrite_; }

    int readInput(std::span<uint8_t> buf, int timeoutMs) override
    {
        return device_->readInput(buf, timeoutMs, side_);
    }

    bool canWakeReader() const override { return true; }
    void wakeReader() override { device_->wake(side_); }

    bool setOutputReport(std::span<const uint8_t> report) override
    {
        if (!device_->present_)
            return false;
        return device_->onSetOutputReport ? device_->onSetOutputReport(report) : true;
    }

    int getInputReport(std::span<uint8_t> report) override
    {
        if (!device_->present_)
            return -1;
        return device_->onGetInputReport ? device_->onGetInputReport(report) : int(report.size());
    }

    // Like a lock on a device node: one holder among the device's handles.
    bool lockExclusive() override
    {
        // A repeated call by the holder is granted without being counted, and a single unlock then
        // releases the device.
        if (locking_)
            return true;
        if (device_->description_.heldElsewhere || device_->locked_)
            return false;
        locking_ = device_->locked_ = true;
        ++device_->lockCount_;
        return true;
    }

    void unlockExclusive() override
    {
        // Only the holder clears the device's flag; a handle that was refused cannot release
        // another's lock.
        if (locking_)
            locking_ = device_->locked_ = false;
    }

    // Like capabilities read at open time, this stays available after unplug.
    int outputReportLength() override { return device_->description_.outputReportLength; }

    bool setInputQueueLength(Queue queue, int n) override
    {
        // The length is only recorded. The simulated queue has no limit and drops no report
        // because of it.
        ++device_->queueLengthCalls_;
        (queue == Queue::Ordinary ? device_->ordinaryQueueLength_ : device_->overlappedQueueLength_) = n;
        return true;
    }

private:
    // Must stay declared before readWrite_, whose initializer reads through this pointer; members
    // are initialized in the order of declaration.
    std::shared_ptr<SimDevice> device_;
    const bool readWrite_;
    bool locking_ = false; // this handle holds the device's lock
    SimDevice::ReaderSide side_; // guarded by the device's mutex
};

// ---- SimBackend -------------------------------------------------------------

SimBackend::SimBackend() : context_(std::make_unique<QObject>()) {}

SimBackend::~SimBackend() = default;

std::shared_ptr<SimDevice> SimBackend::plug(SimDeviceDescription description, size_t position)
{
    auto device = std::make_shared<SimDevice>(std::move(description), "sim:" + std::to_string(nextId_++));
    // The default position, size_t(-1), is cut down to the size of the list and so appends; 0 puts
    // the device first.
    devices_.insert(devices_.begin() + std::ptrdiff_t(std::min(position, devices_.size())), device);
    byPath_.emplace(device->path(), device);
    reportIfAuto();
    return device;
}

void SimBackend::unplug(const std::shared_ptr<SimDevice>& device)
{
    const auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end())
        return;
    // The device leaves the list and the path map before its readers are woken, so once a read has
    // ended with -1 the path no longer opens.
    devices_.erase(it);
    byPath_.erase(device->path());
    device->markUnplugged();
    reportIfAuto();
}

void SimBackend::reportChange()
{
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            // Looked up when the event runs, not when it was posted: a callback set or cleared in
            // between is the one that counts.
            const auto callback = callback_; // it may replace itself
            if (callback)
                callback();
        },
        Qt::QueuedConnection);
}

void SimBackend::reportIfAuto()
{
    if (autoReport_)
        reportChange();
}

std::vector<DeviceInfo> SimBackend::enumerate()
{
    std::vector<DeviceInfo> infos;
    for (const auto& d : devices_)
        infos.push_back({d->path(), d->description().vendorId, d->description().productId, d->description().product, d->description().serial,
                         {}}); // paths are never reused: no instance needed
    return infos;
}

OpenResult SimBackend::open(const std::string& path)
{
    const auto it = byPath_.find(path);
    if (it == byPath_.end())
        return OpenResult::refused(OpenFailure::Other);
    SimDevice& device = *it->second;
    // Refused attempts on a known device count too, an unknown path does not.
    ++device.openCount_;
    // A refusal carries a reason in either case: None in the description is passed on as Other.
    if (!device.description().openable)
        return OpenResult::refused(device.description().openFailure == OpenFailure::None ? OpenFailure::Other
                                                                                 : device.description().openFailure);
    return {std::make_unique<SimHandle>(it->second)};
}

namespace {

// Holds only a reference to its source, so handles opened through a view show up in the counters
// of the same devices. The change callback is dropped, as forwarding it would replace the source's
// own.
class SimView : public Backend {
public:
    explicit SimView(SimBackend& source) : source_(source) {}
    std::vector<DeviceInfo> enumerate() override { return source_.enumerate(); }
    OpenResult open(const std::string& path) override { return source_.open(path); }
    void setChangeCallback(std::function<void()>) override {}

private:
    SimBackend& source_;
};

} // namespace

std::unique_ptr<Backend> SimBackend::sharedView()
{
    return std::make_unique<SimView>(*this);
}

void SimBackend::setChangeCallback(std::function<void()> callback)
{
    callback_ = std::move(callback);
}

} // namespace lydrano::platform
