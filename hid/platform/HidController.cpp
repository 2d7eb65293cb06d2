#include "hid/platform/HidController.h"

#include "hid/platform/ReaderThread.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lydrano::platform {

// One device the controller has seen at its scans. Shared between the
// controller's list (while the device is present) and the device object
// handed out for it (while that object lives), so that a device found gone
// drops out of the list at once while its object keeps reading false.
struct DeviceEntry {
    DeviceEntry(DeviceInfo i, std::string k) : info(std::move(i)), key(std::move(k)) {}

    const DeviceInfo info;
    const std::string key; // identityKey(info), made once
    std::atomic<bool> pluggedIn{true}; // false from the scan that finds the device gone, for good
    bool handedOut = false;
    OpenFailure lastOpen = OpenFailure::None; // the outcome of the last attempt to open it
    // The handler the last object given back had (none included); unset until
    // an object was given back, then the next object starts with it.
    std::optional<HidDevice::DataHandler> handler;

};

namespace {

// What tells devices apart at a rescan (see HidController::rescan): the path
// together with the instance and the vendor and product IDs.
std::string identityKey(const DeviceInfo& info)
{
    std::string key = info.path;
    key += '\0';
    key += info.instance;
    key += '\0';
    key += std::to_string(info.vendorId);
    key += ':';
    key += std::to_string(info.productId);
    return key;
}

// Whether two infos name the same device: the fields of identityKey, compared
// without making the keys.
bool sameIdentity(const DeviceInfo& a, const DeviceInfo& b)
{
    return a.path == b.path && a.instance == b.instance && a.vendorId == b.vendorId && a.productId == b.productId;
}

} // namespace

// ---- ExclusiveUse -------------------------------------------------------------

// The lock of one open handle and the uses that hold it. handle is cleared
// when the handle closes (which gives the lock up), so a use that outlives
// its device touches nothing.
struct ExclusiveState {
    DeviceHandle* handle = nullptr;
    int uses = 0;
};

ExclusiveUse::~ExclusiveUse()
{
    release();
}

ExclusiveUse::ExclusiveUse(ExclusiveUse&& other) noexcept : state_(std::move(other.state_)) {}

ExclusiveUse& ExclusiveUse::operator=(ExclusiveUse&& other) noexcept
{
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool ExclusiveUse::holds(const HidDevice& device) const
{
    return state_ && state_->handle && state_ == device.exclusive_;
}

void ExclusiveUse::release()
{
    if (state_ && state_->handle && --state_->uses == 0)
        state_->handle->unlockExclusive();
    state_.reset();
}

// ---- HidDevice --------------------------------------------------------------

HidDevice::HidDevice(HidController* controller, std::shared_ptr<DeviceEntry> entry,
                     std::unique_ptr<DeviceHandle> handle, DataHandler handler)
    : controller_(controller), entry_(std::move(entry)), handle_(std::move(handle)), handler_(std::move(handler))
{
    if (handler_)
        startReader();
}

HidDevice::~HidDevice()
{
    stopReader();
    closeHandle();
    if (controller_)
        controller_->giveBack(this);
}

uint16_t HidDevice::vendorId() const { return entry_->info.vendorId; }
uint16_t HidDevice::productId() const { return entry_->info.productId; }
QString HidDevice::productName() const { return entry_->info.product; }
QString HidDevice::serialNumber() const { return entry_->info.serial; }
const std::string& HidDevice::path() const { return entry_->info.path; }
bool HidDevice::pluggedIn() const { return entry_->pluggedIn; }
bool HidDevice::readWrite() const { return handle_ && handle_->readWrite(); }

// Both go to the one queue setting of the handle: the backends open what the
// platform calls the ordinary and the overlapped handle behind one
// DeviceHandle. On hidraw the setting does not exist and the call does nothing.
std::optional<ExclusiveUse> HidDevice::useExclusively()
{
    if (!handle_)
        return ExclusiveUse();
    if (!exclusive_ || exclusive_->uses == 0) {
        if (!handle_->lockExclusive())
            return std::nullopt;
        if (!exclusive_)
            exclusive_ = std::make_shared<ExclusiveState>();
        exclusive_->handle = handle_.get();
    }
    ++exclusive_->uses;
    return ExclusiveUse(exclusive_);
}

// Closing the handle gives its lock up; uses still held then hold nothing.
void HidDevice::closeHandle()
{
    if (exclusive_) {
        exclusive_->handle = nullptr;
        exclusive_.reset();
    }
    handle_.reset();
}

void HidDevice::setNumInputBuffers(int n)
{
    if (handle_)
        handle_->setInputQueueLength(DeviceHandle::Queue::Ordinary, n);
}

void HidDevice::setNumOverlappedBuffers(int n)
{
    if (handle_)
        handle_->setInputQueueLength(DeviceHandle::Queue::Overlapped, n);
}

void HidDevice::setOnData(DataHandler handler)
{
    handler_ = std::move(handler);
    if (handler_)
        startReader();
    else
        stopReader();
}

bool HidDevice::readerRunning() const
{
    return reader_ && reader_->running();
}

void HidDevice::startReader()
{
    if (reader_ || !handle_ || !handle_->readWrite() || !pluggedIn())
        return;
    reader_ = std::make_unique<ReaderThread>(*handle_, controller_,
                                             [this](const uint8_t* report, int n) { deliver(report, n); });
}

void HidDevice::stopReader()
{
    reader_.reset();
}

void HidDevice::requestReaderStop()
{
    if (reader_)
        reader_->requestStop();
}

// On the main thread, while this object's reader is not stopped (so `this`
// is alive). The handler is copied first: it may replace itself, disarm or
// destroy this object, so nothing of `this` is touched after the call.
void HidDevice::deliver(const uint8_t* report, int n)
{
    const DataHandler handler = handler_;
    if (handler)
        handler(this, report[0], report + 1, uint16_t(n - 1));
}

void HidDevice::detach()
{
    stopReader();
    closeHandle();
    entry_->pluggedIn = false;
    controller_ = nullptr;
}

void destroyDevices(std::vector<std::unique_ptr<HidDevice>> devices)
{
    for (const std::unique_ptr<HidDevice>& device : devices)
        if (device)
            device->requestReaderStop();
    for (std::unique_ptr<HidDevice>& device : devices)
        device.reset(); // waits for a reader that has mostly ended already
}

// ---- HidController ----------------------------------------------------------

HidController::HidController(std::unique_ptr<Backend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    backend_->setChangeCallback([this] { deviceChangeReported(); });
    // The first scan runs when the event loop first handles events, never
    // while the owner is still being built.
    QMetaObject::invokeMethod(this, &HidController::deviceChangeReported, Qt::QueuedConnection);
}

HidController::~HidController()
{
    backend_->setChangeCallback({});
    for (HidDevice* device : handedOut_)
        device->detach();
}

void HidController::setOnDeviceData(HidDevice::DataHandler handler)
{
    defaultHandler_ = std::move(handler);
}

std::unique_ptr<HidDevice> HidController::checkOutNext()
{
    // Opened only now, so a device that cannot be opened (yet) is skipped
    // and simply tried again by the next call. The entries before
    // firstNotOut_ are all out, so handing out every device costs time in
    // proportion to their number, not to its square.
    while (firstNotOut_ < entries_.size() && entries_[firstNotOut_]->handedOut)
        ++firstNotOut_;
    for (size_t i = firstNotOut_; i < entries_.size(); ++i) {
        const std::shared_ptr<DeviceEntry>& entry = entries_[i];
        if (entry->handedOut)
            continue;
        OpenResult opened = backend_->open(entry->info.path);
        if (!opened.handle) {
            entry->lastOpen = opened.failure == OpenFailure::None ? OpenFailure::Other : opened.failure;
            continue; // tried again at the next hand-out
        }
        entry->lastOpen = OpenFailure::None;
        entry->handedOut = true;
        auto device = std::unique_ptr<HidDevice>(new HidDevice(this, entry, std::move(opened.handle),
                                                               entry->handler ? *entry->handler : defaultHandler_));
        handedOut_.push_back(device.get());
        return device;
    }
    return nullptr;
}

std::vector<HidController::RefusedDevice> HidController::refusedDevices() const
{
    std::vector<RefusedDevice> refused;
    for (const std::shared_ptr<DeviceEntry>& entry : entries_)
        if (!entry->handedOut && entry->lastOpen != OpenFailure::None)
            refused.push_back({entry->info, entry->lastOpen});
    return refused;
}

bool HidController::rescan()
{
    const std::vector<DeviceInfo> present = backend_->enumerate();
    if (sameDevices(present))
        return false; // the common scan, told of a change elsewhere: nothing to do
    bool changed = false;

    // Looked up by identity, so that a scan costs time in proportion to the
    // devices present, however many there are.
    std::vector<std::string> keys;
    keys.reserve(present.size());
    std::unordered_set<std::string_view> presentKeys;
    for (const DeviceInfo& info : present)
        presentKeys.insert(keys.emplace_back(identityKey(info)));

    // Gone: out of the list; an object still out for it reads unplugged.
    std::unordered_set<std::string_view> knownKeys;
    std::erase_if(entries_, [&](const std::shared_ptr<DeviceEntry>& entry) {
        const bool gone = !presentKeys.contains(entry->key);
        if (gone) {
            entry->pluggedIn = false;
            changed = true;
        } else {
            knownKeys.insert(entry->key);
        }
        return gone;
    });

    // Arrived: after every device already known, in the backend's order.
    for (size_t i = 0; i < present.size(); ++i) {
        if (!knownKeys.contains(keys[i])) {
            entries_.push_back(std::make_shared<DeviceEntry>(present[i], std::move(keys[i])));
            knownKeys.insert(entries_.back()->key);
            changed = true;
        }
    }

    firstNotOut_ = 0;
    changeNotNotified_ = changeNotNotified_ || changed;
    return changed;
}

bool HidController::sameDevices(const std::vector<DeviceInfo>& present) const
{
    return std::equal(present.begin(), present.end(), entries_.begin(), entries_.end(),
                      [](const DeviceInfo& info, const std::shared_ptr<DeviceEntry>& entry) {
                          return sameIdentity(info, entry->info);
                      });
}

void HidController::deviceChangeReported()
{
    if (handlingNotification_) {
        changeReportedMeanwhile_ = true;
        return;
    }
    rescan();
    if (changeNotNotified_ || notifyNextScan_)
        notify();
}

void HidController::notify()
{
    changeNotNotified_ = false;
    notifyNextScan_ = false;
    if (!onDeviceChange)
        return;

    // Reset also when the handler throws; a change reported while it ran is
    // taken in by one rescan once the stack has unwound to the event loop.
    struct Handling {
        HidController& c;
        explicit Handling(HidController& controller) : c(controller) { c.handlingNotification_ = true; }
        ~Handling()
        {
            c.handlingNotification_ = false;
            if (c.changeReportedMeanwhile_) {
                c.changeReportedMeanwhile_ = false;
                QMetaObject::invokeMethod(&c, &HidController::deviceChangeReported, Qt::QueuedConnection);
            }
        }
    } handling(*this);
    const auto handler = onDeviceChange; // the handler may replace itself
    handler(this);
}

void HidController::giveBack(HidDevice* device)
{
    std::erase(handedOut_, device);
    DeviceEntry& entry = *device->entry_;
    entry.handedOut = false;
    firstNotOut_ = 0; // where it stands is not looked up: the next hand-out finds it
    if (entry.pluggedIn)
        entry.handler = device->handler_; // the replacement starts with it
    // else: the entry is no longer listed and goes with the last reference
}

} // namespace lydrano::platform
