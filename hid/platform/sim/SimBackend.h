#pragma once
// Virtual HID devices in memory, behind the same seam as the real backend, so
// that the controller, the registry and the windows run their real code in
// tests and in the demo. A test plugs and unplugs SimDevices; the transfer
// operations go to hooks that a device model (the virtual instrument) fills.
//
//   auto backend = std::make_unique<SimBackend>();
//   auto dev = backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = u"Tormel7"});
//   dev->pushInputReport({0, 1, 2, 3});   // delivered to the reader thread
//   backend->unplug(dev);
//
// Threads: plug/unplug/hooks are set on the main thread. pushInputReport may
// be called from any thread. A shared view (sharedView) lists and opens the
// devices from another thread.
//
// Like a real platform, plug, unplug and reportChange only post the change
// report; the change callback runs when the event loop next handles events,
// once per report. Paths are "sim:0", "sim:1", ... and never reused: a device
// plugged in again is a new SimDevice under a new path.

#include "hid/platform/HidBackend.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace lydrano::platform {

class SimBackend;

// What a virtual device looks like from the outside, and how it answers.
struct SimDeviceDescription {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString product;
    QString serial;
    int outputReportLength = 65; // report ID byte included; 0 = cannot be obtained
    bool openable = true;        // false: open() fails, so the device is not handed out (retried each hand-out)
    OpenFailure openFailure = OpenFailure::Other; // the reason open() gives while openable is false
    bool readWrite = true;       // false: opened, but without read and write access (read at open)
    bool heldElsewhere = false;  // another program holds the device: lockExclusive() is refused
};

class SimDevice {
public:
    explicit SimDevice(SimDeviceDescription description, std::string path);

    const SimDeviceDescription& description() const { return description_; }
    SimDeviceDescription& description() { return description_; }
    const std::string& path() const { return path_; }
    bool present() const { return present_; }

    // Transfer hooks. Without a hook, a set succeeds and is dropped, a get
    // delivers the whole buffer as it is. Called on the main thread, not at
    // all once the device is unplugged (the transfer then fails). The report
    // length is not checked here; a device model may check it. The get hook
    // returns the bytes it delivered, or -1 (DeviceHandle::getInputReport).
    std::function<bool(std::span<const uint8_t> report)> onSetOutputReport;
    std::function<int(std::span<uint8_t> report)> onGetInputReport;

    // Queues an input report (report ID first) for the reader thread.
    void pushInputReport(std::vector<uint8_t> report);
    // Reports still queued (not yet read by a reader).
    size_t queuedInputReports() const;
    // Reads started by readers on this device: a reader that sleeps until a
    // report or a stop comes starts one per report (plus one per wake).
    int readCalls() const;
    // Reads under way now, on any handle of this device.
    int readsInProgress() const;
    // Handles destroyed while a read on them was under way: always 0 unless
    // a handle was closed before its reader had left its read.
    int closedDuringRead() const;
    // The thread of the last read without a wait that returned a report
    // (a batch of a stream); none before the first.
    std::thread::id lastBatchReader() const;

    // What the controller did to the device, for tests.
    int openCount() const { return openCount_; }     // open() calls, failed ones included
    int openHandles() const { return openHandles_; } // handles open now
    // The input queue length last set on the ordinary or the overlapped
    // handle of the device (0: never set), and how often one was set.
    int inputQueueLength(DeviceHandle::Queue queue) const
    {
        return queue == DeviceHandle::Queue::Ordinary ? ordinaryQueueLength_ : overlappedQueueLength_;
    }
    int inputQueueLengthCalls() const { return queueLengthCalls_; }
    bool locked() const { return locked_; } // a handle holds the exclusive lock now
    int lockCount() const { return lockCount_; } // locks taken (not refused) since the plug

private:
    friend class SimBackend;
    friend class SimHandle;
    // What the device keeps of each handle's reader, guarded by mutex_.
    struct ReaderSide {
        bool wakeRequest = false; // ends the next or current read with 0 (and is consumed)
        bool reading = false;     // a read on this handle is under way
    };
    // For the handles: a blocked read ends with -1 once unplugged, or with 0
    // once wake() was called for the same side.
    int readInput(std::span<uint8_t> buf, int timeoutMs, ReaderSide& side);
    void wake(ReaderSide& side);
    void closed(const ReaderSide& side);
    void markUnplugged();

    SimDeviceDescription description_;
    std::string path_;
    bool present_ = true;
    std::atomic<int> openCount_{0};   // atomic: views on other threads open too
    std::atomic<int> openHandles_{0};
    int ordinaryQueueLength_ = 0;
    int overlappedQueueLength_ = 0;
    int queueLengthCalls_ = 0;
    bool locked_ = false;
    int lockCount_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::vector<uint8_t>> inputQueue_;
    bool unplugged_ = false; // guarded by mutex_: wakes and ends blocked readers
    int readCalls_ = 0;      // guarded by mutex_
    int readsInProgress_ = 0; // guarded by mutex_
    int closedDuringRead_ = 0; // guarded by mutex_
    std::thread::id lastBatchReader_; // guarded by mutex_
};

class SimBackend : public Backend {
public:
    SimBackend();
    ~SimBackend() override;

    // Adds a device to the list, at the end or before the device at index
    // position (an enumeration order in which newcomers need not come last),
    // and reports a change.
    std::shared_ptr<SimDevice> plug(SimDeviceDescription description, size_t position = size_t(-1));
    // Removes the device and reports a change. Its open handles fail from now
    // on and a reader blocked on it returns -1 at once. Unplugging a device
    // that is not plugged in does nothing.
    void unplug(const std::shared_ptr<SimDevice>& device);
    // Reports a change without any change (a node event for something else).
    void reportChange();

    // When false, plug and unplug do not report; the test calls reportChange().
    void setAutoReport(bool on) { autoReport_ = on; }

    const std::vector<std::shared_ptr<SimDevice>>& devices() const { return devices_; }

    // A backend over this one's devices for another thread, as
    // lydrano-address's worker links each have one: it lists and opens the
    // same devices and reports no changes, and must not outlive this one.
    // While views are in use no device is plugged or unplugged and no hook
    // or description is changed; the hooks then run on the thread that transfers.
    std::unique_ptr<Backend> sharedView();

    std::vector<DeviceInfo> enumerate() override;
    OpenResult open(const std::string& path) override;
    void setChangeCallback(std::function<void()> callback) override;

private:
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::unordered_map<std::string, std::shared_ptr<SimDevice>> byPath_; // the same devices, by path
    void reportIfAuto();

    std::function<void()> callback_;
    std::unique_ptr<QObject> context_; // receiver of the posted change reports; drops them with the backend
    bool autoReport_ = true;
    int nextId_ = 0;
};

} // namespace lydrano::platform
