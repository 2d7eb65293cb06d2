#pragma once
// The lowest seam of the device layer: what a platform must offer so that the
// controller above it (HidController.h) can list, open, read and write HID
// devices. Everything the registry relies on (hand-out order, plugged-in flags,
// reader threads, change notification) is built once on top of this, in
// HidController.cpp; a backend only moves bytes and reports what is present.
//
// Backends, one folder each:
//   hidapi/  the real one (hidraw + libudev on Linux, polling elsewhere)
//   sim/     virtual devices in memory, plugged and unplugged by tests and the demo
//
// Threads: enumerate(), open() and setChangeCallback() are called on the
// thread that owns the backend (its controller's: the main thread, or a
// worker thread of lydrano-address with a backend and controller of its
// own; backends of several threads may be used at once). A DeviceHandle is
// used by two threads at once: readInput() from its reader thread, every
// other member from the owner's thread. Implementations make that safe.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lydrano::platform {

// One HID device (one interface/collection) that is present right now.
struct DeviceInfo {
    std::string path;     // backend-unique key; stays the same while the device is present
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString product;      // product string; empty when the device has none or it cannot be read
    QString serial;       // serial number string; empty when the device reports none
    // Tells apart successive devices under one path where the platform reuses
    // paths (Linux gives a replugged device the freed /dev/hidrawN; this is
    // then its HID device's sysfs name, e.g. "0003:152A:83F0.000A", whose
    // counter grows with every new device). Empty where paths are not reused.
    std::string instance;

    bool operator==(const DeviceInfo&) const = default;
};

// An opened device. Destroying it closes it; a readInput() blocked in another
// thread must have returned before the handle is destroyed (the controller
// joins its reader first).
class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;

    // True when the device was opened for reading and writing. A handle without
    // it is listed but never gets a reader thread.
    virtual bool readWrite() const = 0;

    // Waits up to timeoutMs for the next input report the device sends on its
    // own (interrupt IN); a negative timeoutMs waits until a report comes or
    // wakeReader() is called, and is only passed where canWakeReader(). On
    // success the report is in buf with its report ID in buf[0] (0 for
    // devices without report IDs) and the count of bytes written is returned.
    // Returns 0 on timeout or wake and -1 when the device cannot be read any
    // more (gone, or an I/O error): the reader then ends.
    virtual int readInput(std::span<uint8_t> buf, int timeoutMs) = 0;

    // True when wakeReader() makes a blocked readInput() return at once; the
    // reader then waits without a timeout and an idle reader never wakes.
    virtual bool canWakeReader() const { return false; }

    // Called from the main thread to make a readInput() blocked in the reader
    // thread return early (0 when nothing arrived), so that stopping a reader
    // need not wait out its timeout. A wake that comes while no read is
    // blocked ends the next one. Optional: where a read cannot be woken
    // (hidapi's own read) the timeout bounds the wait.
    virtual void wakeReader() {}

    // Sends one output report, as the platform's "set output report": a
    // SET_REPORT request on the control channel wherever the platform leaves
    // that choice to the program (Linux decides in the kernel: see the hidapi
    // backend). report[0] is the report ID (0 for devices without report
    // IDs); report.size() is the output report length including that byte.
    // Returns success.
    virtual bool setOutputReport(std::span<const uint8_t> report) = 0;

    // Fetches the device's current input report over the control channel.
    // report[0] holds the report ID asked for on entry; the report, report ID
    // first, is written into report on success. Returns the count of bytes
    // the device delivered, report ID byte included (so at most
    // report.size(); fewer when the device's report is shorter, and the bytes
    // past them are then not the device's), or -1 on failure, after which the
    // buffer may have been partly written.
    virtual int getInputReport(std::span<uint8_t> report) = 0;

    // Output report length in bytes, report ID byte included, as the device's
    // report descriptor declares it; 0 when it cannot be obtained.
    virtual int outputReportLength() = 0;

    // Takes the device for this program alone, against other programs that
    // take it the same way (the window, lydrano-address), for as long as one
    // command runs: two programs talking to one instrument at once would mix
    // their reports. Returns false when another program holds it now; true
    // also when this handle holds it already. unlockExclusive() gives it up,
    // and so does closing the handle. Where a platform has no such lock the
    // defaults grant it and do nothing.
    virtual bool lockExclusive() { return true; }
    virtual void unlockExclusive() {}

    // Asks the driver to queue up to n input reports on one of the device's
    // two handles: the ordinary one of the control transfers or the
    // overlapped one the reader reads. False when the driver refused. Where
    // the platform has no such setting (hidraw) this does nothing and returns
    // true.
    enum class Queue { Ordinary, Overlapped };
    virtual bool setInputQueueLength(Queue queue, int n) = 0;
};

// Why open() gave no handle. The registry lists a device that is there but
// could not be opened, and the main window tells a permission problem apart
// because it has a fix the user can apply (the udev rule on Linux).
enum class OpenFailure {
    None,         // opened
    AccessDenied, // present, but this user may not open it (EACCES/EPERM on the node)
    Other,        // any other reason: busy, gone meanwhile, an I/O error, not identified
};

// What open() gives: a handle, or none and the reason.
struct OpenResult {
    std::unique_ptr<DeviceHandle> handle;
    OpenFailure failure = OpenFailure::None; // not None exactly when handle is null

    static OpenResult refused(OpenFailure why) { return {nullptr, why}; }
};

class Backend {
public:
    virtual ~Backend() = default;

    // Every HID device present now, in a stable order (same devices, same order).
    virtual std::vector<DeviceInfo> enumerate() = 0;

    // Opens the device at path. When it cannot be opened or identified, the
    // handle is null and failure says why (AccessDenied only when the
    // platform said so; a path that is not there is Other).
    virtual OpenResult open(const std::string& path) = 0;

    // The callback is run on the main thread whenever the platform suggests
    // that devices may have come or gone. It may also run when nothing
    // changed: the controller rescans and compares. Setting a new callback
    // replaces the old one; an empty function stops the notifications.
    virtual void setChangeCallback(std::function<void()> callback) = 0;
};

// The backend the programs use, the one the build picked: hidapi (the
// system's HID devices) or, where there is no hidapi, a sim backend with no
// devices.
std::unique_ptr<Backend> createSystemBackend();

} // namespace lydrano::platform
