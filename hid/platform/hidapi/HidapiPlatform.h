#pragma once

// What each platform's file gives the hidapi backend (HidapiBackend.cpp):
// HidapiBackend_linux.cpp, HidapiBackend_windows.cpp, HidapiBackend_other.cpp;
// ControlChannel_hidapi.cpp where the control transfers go through hidapi,
// DeviceNode_other.cpp where the system tells nothing more of a node.
// The build picks the files by their names; nothing here is for use outside
// the backend.

#include "hid/platform/HidBackend.h"
#include "hid/platform/ReportDescriptor.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>
#include <span>

namespace lydrano::platform {

// Change notification for the hidapi backend: an object that runs onChange on
// the main thread whenever HID devices may have come or gone, for as long as
// it lives. The controller rescans and compares, so a spurious call costs one
// enumeration and nothing else.

// Calls onChange every interval (about once a second by default) until the
// returned object is destroyed. Works everywhere.
std::unique_ptr<QObject> createPollingWatcher(std::function<void()> onChange,
                                              std::chrono::milliseconds interval = std::chrono::seconds(1));

// The platform's own change notification, or nullptr where it has none here
// or none can be made (the backend then polls). On Linux a libudev monitor on
// the hidraw subsystem, receiving from the udev daemon, or straight from the
// kernel where no daemon runs (containers, minimal systems). Receiving is
// enabled on return, so an event between this call and the first enumeration
// is not missed.
std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange);

// What the system tells about a device node that hid_enumerate lists, beyond
// what hidapi gives.
//
// Ready: on Linux the kernel creates /dev/hidrawN before udev has given it its
// owner and access list (the uaccess tag of our rule). A scan in that moment
// would try the node too early, fail to open it and never try again, since
// udev's own event for the node then changes nothing in the set of devices. So
// a node udev has not finished with counts as not present yet; udev's event,
// when it has finished, brings it in. Elsewhere every listed node is ready.
//
// Descriptor and instance: on Linux read from sysfs (the hidraw functions below); empty
// elsewhere, where hidapi fetches the descriptor itself (0.14 on) and paths are
// not reused.

bool deviceNodeReady(const std::string& path);

// The report descriptor as the system keeps it; empty when it has none to give.
std::vector<uint8_t> nodeReportDescriptor(const std::string& path);

// See DeviceInfo::instance: what tells this device from an earlier one that had
// the same path; empty where paths are not reused.
std::string nodeInstance(const std::string& path);

// Why hid_open_path could not open a device. hidapi reports only a text, and
// errno after it has passed through hidapi's own calls; the reason is asked of
// the node itself instead.

// Called right after hid_open_path(path) failed. AccessDenied when this user
// may not open the node for reading and writing; Other for any other reason,
// and everywhere the platform has no such node.
OpenFailure openFailureOf(const std::string& path);

// The exclusive lock of one device node for the duration of a command
// (DeviceHandle::lockExclusive), so that the window and lydrano-address, or
// two of either, never talk to one instrument at once: their reports would
// mix, and each would read the other's answers.
//
// On Linux an advisory flock on a descriptor of the hidraw node of its own:
// every program that locks the same node before it sends is kept out while
// another holds it, and the kernel gives the lock up when that descriptor
// closes, also when the program dies. On Windows a named mutex per device
// path. Elsewhere there is no lock yet: the calls
// grant it and do nothing.

class NodeLock {
public:
    virtual ~NodeLock() = default;
    // False when another holder has the node now; true when this one holds
    // it (also when it did already, or the platform cannot lock it at all).
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;
};

// The lock of the node at path, not yet taken.
std::unique_ptr<NodeLock> nodeLock(const std::string& path);

// The main thread's side of an opened device (internal to the hidapi
// backend): the control transfers and what the device declares about its
// reports. The reader thread has an InputReader of its own on the same path.
//
// Two implementations, picked by the build:
//   ControlChannel_hidapi.cpp   a hidapi handle; the lengths from the report descriptor
//   HidapiBackend_windows.cpp   the HID class driver's own calls (hid.dll), which
//                               hidapi 0.13 does not offer: an output report as
//                               HidD_SetOutputReport, the lengths from HidP_GetCaps

class ControlChannel {
public:
    virtual ~ControlChannel() = default;

    // As DeviceHandle::setOutputReport and DeviceHandle::getInputReport.
    virtual bool setOutputReport(std::span<const uint8_t> report) = 0;
    virtual int getInputReport(std::span<uint8_t> report) = 0;

    // The output report length and whether reports carry an ID byte, as the
    // system knows them for this device; outputReportLength 0 when unknown.
    virtual ReportDescriptorSummary reports() const = 0;

    // As DeviceHandle::setInputQueueLength, for this handle; true where the
    // platform has no such setting.
    virtual bool setInputQueueLength(int) { return true; }
};

// Opens the device at path for the control transfers; nullptr when it
// cannot be opened.
std::unique_ptr<ControlChannel> openControlChannel(const std::string& path);

// The reader thread's side of an opened device (internal to the hidapi
// backend): waits for the next input report the device sends on its own and
// returns its bytes as the platform gives them (with the report ID first only
// when the device uses report IDs, as hid_read does).
//
// Two implementations, picked by the build:
//   HidapiBackend_linux.cpp    the hidraw node itself, woken through an eventfd
//   HidapiBackend_windows.cpp  overlapped reads, woken through an event
//   HidapiBackend_other.cpp    hid_read_timeout, which nothing can wake

class InputReader {
public:
    virtual ~InputReader() = default;

    // Waits up to timeoutMs (no limit when negative, only if wakes()) for a
    // report. Returns the bytes read, 0 on timeout or after wake(), -1 when
    // the device cannot be read any more.
    virtual int read(std::span<uint8_t> buf, int timeoutMs) = 0;

    // True when wake() makes a blocked read() return at once.
    virtual bool wakes() const = 0;

    // From another thread: ends the current read(), or the next one when no
    // read is blocked at the moment, with 0. Nothing where !wakes().
    virtual void wake() = 0;

    // As DeviceHandle::setInputQueueLength, for this handle; true where the
    // platform has no such setting (hidraw).
    virtual bool setInputQueueLength(int) { return true; }
};

// Opens the device at path for reading; nullptr when it cannot be opened.
std::unique_ptr<InputReader> openInputReader(const std::string& path);

// What Linux's sysfs tells about a hidraw node beyond what hidapi 0.13 gives:
//
//   /dev/hidraw3  ->  /sys/class/hidraw/hidraw3
//     device                 symlink to the HID device, e.g. .../0003:152A:83F0.000A
//                            (bus:vendor:product.counter; the counter grows
//                            with every HID device the kernel creates)
//     device/report_descriptor   the report descriptor, raw bytes
//
// The descriptor is needed where hidapi cannot fetch it (hid_get_report_descriptor
// came with 0.14); the device name tells a replugged device from the one
// that had the same node before.

// The sysfs folder of a "/dev/hidrawN" path; empty for any other path (so a
// path can never lead a read anywhere else).
std::string hidrawSysfsDir(const std::string& devicePath);

// The sysfs file holding the report descriptor of a "/dev/hidrawN" path;
// empty for any other path.
std::string hidrawDescriptorFile(const std::string& devicePath);

// The descriptor of a "/dev/hidrawN" device, read from sysfs; empty when the
// path is not such a node or the file cannot be read.
std::vector<uint8_t> readHidrawDescriptor(const std::string& devicePath);

// The name of the HID device behind a "/dev/hidrawN" node, such as
// "0003:152A:83F0.000A"; empty when it cannot be read.
std::string hidrawDeviceName(const std::string& devicePath);

} // namespace lydrano::platform
