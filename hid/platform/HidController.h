#pragma once
// The HID controller: scans the devices a Backend reports, hands out device
// objects, keeps their plugged-in flags, runs one reader thread per armed
// device and tells the main thread when devices came or went. Written once for
// every backend; the registry window (THID_Unit) relies on exactly these rules:
//
//  * Hand-out: checkOutNext() returns, in list order, each present device that
//    is not handed out yet, once; nullptr when there is none. Devices that
//    cannot be opened are never handed out (they are tried again at the next
//    hand-out); refusedDevices() names them with the reason. Newly arrived
//    devices stand after those already known.
//  * Destroying a handed-out HidDevice stops its reader and closes it; to give
//    back many at once, destroyDevices does the same sooner. A device
//    whose plugged-in flag is still true becomes available to the next
//    hand-out again, as a new object that starts with the data handler of the
//    destroyed one; a device whose flag is false is forgotten.
//  * Plugged-in flag: true from the object's creation until a scan finds the
//    device gone; never true again for that object.
//  * Change notification (onDeviceChange): runs on the main thread after a
//    scan, only when devices came or went; in addition the scan queued by the
//    constructor notifies whether or not anything changed. While the
//    notification is being handled (including nested event loops its handler
//    runs), further change reports are not handled; a change reported during
//    that time is taken in by one rescan queued after the handler returns, so
//    no arrival or removal is lost.
//  * Data handler: setting one on a device (arming it) starts its reader
//    thread when the device is plugged in, opened for reading and writing and
//    has no reader yet. A device object created for a newly found device
//    starts with the controller's default handler (setOnDeviceData); a
//    replacement starts with the handler of the object it replaces. The reader
//    hands every input report to the main thread, one at a time and in order,
//    a steady stream in batches (ReaderThread.h); it takes nothing more from
//    the device while the main thread holds a batch. Setting no handler stops
//    the reader and waits until it has ended; a hand-over pending at that
//    moment (the rest of a batch included) is dropped, so a reader blocked
//    in a hand-over can never dead-lock the main thread.
//
// All members are called on the main thread: the thread the controller was
// made on (lydrano-address's workers each make one of their own, with a
// backend of its own, and it is their main thread in this sense).

#include "hid/platform/HidBackend.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lydrano::platform {

class HidController;
class HidDevice;
class ReaderThread;
struct DeviceEntry;
struct ExclusiveState;

// This program's exclusive use of one device (DeviceHandle::lockExclusive),
// held while the object lives. Uses of one device nest: the first takes the
// lock, the last gives it up. A device that closes first gives the lock up
// itself; its uses then hold nothing.
class ExclusiveUse {
public:
    ExclusiveUse() = default;
    ~ExclusiveUse();
    ExclusiveUse(ExclusiveUse&& other) noexcept;
    ExclusiveUse& operator=(ExclusiveUse&& other) noexcept;

    // Whether this is a use of device while it is open: false for a use
    // taken of another device, or of one that has closed since.
    bool holds(const HidDevice& device) const;

private:
    friend class HidDevice;
    explicit ExclusiveUse(std::shared_ptr<ExclusiveState> state) : state_(std::move(state)) {}
    void release();
    std::shared_ptr<ExclusiveState> state_;
};

class HidDevice {
public:
    // (device, report ID = first byte read, data = the bytes after it, size = bytes read - 1)
    using DataHandler = std::function<void(HidDevice* device, uint8_t reportId, const uint8_t* data, uint16_t size)>;

    ~HidDevice(); // stops the reader, closes the handle, gives the device back to the controller

    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    uint16_t vendorId() const;
    uint16_t productId() const;
    QString productName() const;  // empty when the device has none
    QString serialNumber() const; // empty when the device has none
    const std::string& path() const; // the backend's key of the device (DeviceInfo::path)
    bool pluggedIn() const;
    bool readWrite() const;       // opened for reading and writing

    // Input-report queue length, once for the ordinary handle and once for the
    // overlapped read handle on platforms that have two. Where the platform
    // has no such setting the calls are kept and do nothing.
    void setNumInputBuffers(int n);
    void setNumOverlappedBuffers(int n);

    // Arms (a handler) or disarms (none) the device; see the header comment.
    void setOnData(DataHandler handler);
    const DataHandler& onData() const { return handler_; }
    bool readerRunning() const;

    // Report transfers over the control channel (synchronous), passed
    // straight to the handle; each fails when the device has no open handle.
    // Output report length, report ID byte included; 0 when unknown.
    int outputReportByteLength() { return handle_ ? handle_->outputReportLength() : 0; }
    // report[0] = report ID.
    bool setOutputReport(std::span<const uint8_t> report) { return handle_ && handle_->setOutputReport(report); }
    // report[0] = report ID on entry. Returns the bytes delivered, report ID
    // included, or -1 (DeviceHandle::getInputReport).
    int getInputReport(std::span<uint8_t> report) { return handle_ ? handle_->getInputReport(report) : -1; }

    // Takes the device for this program alone while the use lives; nothing
    // when another program holds it. A device without an open handle gives a
    // use that holds nothing (its transfers fail anyway).
    std::optional<ExclusiveUse> useExclusively();

private:
    friend class HidController;
    friend class ExclusiveUse;
    friend void destroyDevices(std::vector<std::unique_ptr<HidDevice>> devices);
    HidDevice(HidController* controller, std::shared_ptr<DeviceEntry> entry,
              std::unique_ptr<DeviceHandle> handle, DataHandler handler);
    void startReader();
    void stopReader();
    void requestReaderStop(); // stopReader without the wait; the destructor waits
    void deliver(const uint8_t* report, int n);
    void detach(); // the controller goes first: stop, close, forget it
    void closeHandle();

    HidController* controller_;
    std::shared_ptr<DeviceEntry> entry_;
    std::unique_ptr<DeviceHandle> handle_;
    std::shared_ptr<ExclusiveState> exclusive_; // while uses of the open handle exist
    DataHandler handler_;
    std::unique_ptr<ReaderThread> reader_;
};

// Destroys every object of devices, in order, with the effect of destroying
// them one by one (the readers stop, the handles close, the devices go back
// to their controller), but every reader is asked to stop before the first
// object waits for its own, so the readers wind down together and the wait
// is about that of one stop, not the sum of them all. No report reaches a
// handler of these objects from the call on.
void destroyDevices(std::vector<std::unique_ptr<HidDevice>> devices);

class HidController : public QObject {
    Q_OBJECT
public:
    explicit HidController(std::unique_ptr<Backend> backend, QObject* parent = nullptr);
    // Handed-out devices should be destroyed before the controller. Any still
    // out are stopped, closed and detached here: they then read as unplugged,
    // their transfers fail, and destroying them later is harmless.
    ~HidController() override;

    // Raised after a scan found that devices came or went (and once after
    // construction); the sender is the controller. One handler; assigning replaces.
    std::function<void(HidController* sender)> onDeviceChange;

    // Default data handler of device objects created for newly found devices.
    void setOnDeviceData(HidDevice::DataHandler handler);

    // The next present device that is not handed out yet, or nullptr.
    std::unique_ptr<HidDevice> checkOutNext();

    // A present device that checkOutNext could not open, and why.
    struct RefusedDevice {
        DeviceInfo info;
        OpenFailure failure;
    };
    // The present devices, in list order, that are not handed out because the
    // last attempt to open them failed. After checkOutNext has returned
    // nullptr this is every present device that it could not hand out.
    std::vector<RefusedDevice> refusedDevices() const;

    // Scans now and returns whether devices came or went since the last scan.
    // Does not notify; the next notification (the next reported change)
    // counts a change found here as not yet told. A device is known by its
    // path together with its instance and its vendor and product IDs: the
    // same path with another instance or other IDs counts as one device gone
    // and another one arrived (a replug that reused the path between scans).
    bool rescan();

private:
    friend class HidDevice;
    void deviceChangeReported();
    // Whether present lists the known devices, in their order (by identity).
    bool sameDevices(const std::vector<DeviceInfo>& present) const;
    void notify();
    void giveBack(HidDevice* device);

    std::unique_ptr<Backend> backend_;
    std::vector<std::shared_ptr<DeviceEntry>> entries_; // present devices, in list order
    size_t firstNotOut_ = 0; // every entry before this index is handed out
    std::vector<HidDevice*> handedOut_;                 // objects not yet destroyed
    HidDevice::DataHandler defaultHandler_;
    bool notifyNextScan_ = true;          // the scan queued by the constructor notifies always
    bool changeNotNotified_ = false;      // a scan found a change that no notification told yet
    bool handlingNotification_ = false;   // onDeviceChange is running
    bool changeReportedMeanwhile_ = false;
};

} // namespace lydrano::platform
