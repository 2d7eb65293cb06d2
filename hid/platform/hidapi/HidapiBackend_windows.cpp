// The hidapi backend's Windows side: hidapi lists the devices; reads,
// control transfers and change notification are the system's own (hid.dll,
// overlapped reads, WM_DEVICECHANGE).

#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QMetaObject>
#include <QObject>

#include <windows.h>

#include <dbt.h>
// MinGW's HID headers declare C functions without extern "C".
extern "C" {
#include <hidsdi.h> // with hidpi.h, after the usage types it needs
}

#include <algorithm>
#include <string>
#include <vector>

namespace lydrano::platform {

// ---- a device opened by its interface path; what the class driver tells of its reports
//
// What the sections below share (control channel, input reader, node
// access): a HID device opened by its
// interface path as hid_enumerate gives it (UTF-8), and what the HID class
// driver tells about the device's reports.

namespace windows {

// A kernel object handle, closed with the object; invalid() when the call
// that made it failed.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : h_(h == nullptr ? INVALID_HANDLE_VALUE : h) {}
    ~OwnedHandle()
    {
        if (!invalid())
            CloseHandle(h_);
    }
    OwnedHandle(OwnedHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    OwnedHandle& operator=(OwnedHandle&&) = delete;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    bool invalid() const { return h_ == INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Opens the device for reading and writing, shared with every other opener
// (as hidapi opens it), overlapped where asked. Invalid on failure, with
// GetLastError() telling why.
OwnedHandle openDevice(const std::string& path, bool overlapped);

// Report lengths in bytes, the report ID byte included (Windows always puts
// one first, 0 for devices without report IDs); 0 when unknown.
struct ReportCaps {
    int inputLength = 0;
    int outputLength = 0;
    bool usesReportIds = false; // some input or output report has a nonzero ID
};

// From HidP_GetCaps and the value and button capabilities; all zero when the
// driver gives no capabilities.
ReportCaps reportCaps(HANDLE device);

namespace {

std::wstring widePath(const std::string& path)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), n);
    return wide;
}

// True when any report of this kind that the capabilities list has a nonzero ID.
bool hasReportIds(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, USHORT values, USHORT buttons)
{
    std::vector<HIDP_VALUE_CAPS> valueCaps(values);
    USHORT n = values;
    if (n && HidP_GetValueCaps(type, valueCaps.data(), &n, data) == HIDP_STATUS_SUCCESS)
        for (USHORT i = 0; i < n; ++i)
            if (valueCaps[i].ReportID != 0)
                return true;
    std::vector<HIDP_BUTTON_CAPS> buttonCaps(buttons);
    n = buttons;
    if (n && HidP_GetButtonCaps(type, buttonCaps.data(), &n, data) == HIDP_STATUS_SUCCESS)
        for (USHORT i = 0; i < n; ++i)
            if (buttonCaps[i].ReportID != 0)
                return true;
    return false;
}

} // namespace

OwnedHandle openDevice(const std::string& path, bool overlapped)
{
    return OwnedHandle(CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr));
}

ReportCaps reportCaps(HANDLE device)
{
    PHIDP_PREPARSED_DATA data = nullptr;
    if (!HidD_GetPreparsedData(device, &data))
        return {};
    ReportCaps caps;
    HIDP_CAPS c{};
    if (HidP_GetCaps(data, &c) == HIDP_STATUS_SUCCESS) {
        caps.inputLength = c.InputReportByteLength;
        caps.outputLength = c.OutputReportByteLength;
        caps.usesReportIds = hasReportIds(data, HidP_Input, c.NumberInputValueCaps, c.NumberInputButtonCaps)
                          || hasReportIds(data, HidP_Output, c.NumberOutputValueCaps, c.NumberOutputButtonCaps);
    }
    HidD_FreePreparsedData(data);
    return caps;
}

} // namespace windows

// ---- change notification: WM_DEVICECHANGE
//
// Change notification on Windows: a hidden top-level window of its own that
// receives WM_DEVICECHANGE. The system broadcasts DBT_DEVNODES_CHANGED to
// every top-level window when a device node is added or removed; the window
// also registers for the arrival and removal of HID device interfaces
// (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE), which come once the
// interface can be opened. Qt's event loop dispatches the messages of every
// window of the main thread, so the tool without a window of its own gets
// them too. A burst of messages makes one call of onChange, queued, after
// the messages (nothing is enumerated inside the window procedure).

namespace {

const wchar_t ClassName[] = L"LydranoDeviceChange";

class DeviceChangeWindow : public QObject {
public:
    explicit DeviceChangeWindow(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    ~DeviceChangeWindow() override
    {
        if (notification_)
            UnregisterDeviceNotification(notification_);
        if (window_)
            DestroyWindow(window_);
    }

    DeviceChangeWindow(const DeviceChangeWindow&) = delete;
    DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

    bool create()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        static const bool registered = [instance] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = procedure;
            wc.hInstance = instance;
            wc.lpszClassName = ClassName;
            return RegisterClassW(&wc) != 0;
        }();
        if (!registered)
            return false;
        // Top-level (not HWND_MESSAGE): message-only windows get no broadcasts.
        window_ = CreateWindowExW(0, ClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
        if (!window_)
            return false;
        SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        HidD_GetHidGuid(&filter.dbcc_classguid);
        // Without it only the broadcast comes; still a watcher.
        notification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        return true;
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            if (auto* self = reinterpret_cast<DeviceChangeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                self->changed();
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void changed()
    {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                onChange_();
            },
            Qt::QueuedConnection);
    }

    const std::function<void()> onChange_;
    HWND window_ = nullptr;
    HDEVNOTIFY notification_ = nullptr;
    bool queued_ = false;
};

} // namespace

std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange)
{
    auto watcher = std::make_unique<DeviceChangeWindow>(std::move(onChange));
    return watcher->create() ? std::move(watcher) : nullptr;
}

// ---- why a device could not be opened
//
// Windows gives an ordinary user every HID device the program uses; a device
// that cannot be opened for reading and writing is mostly one that another
// program holds without sharing it. That is the one failure the user can fix
// (AccessFix_windows.cpp says how), so it counts as AccessDenied.

OpenFailure openFailureOf(const std::string& path)
{
    if (!windows::openDevice(path, false).invalid())
        return OpenFailure::Other; // open now: it was something passing
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? OpenFailure::AccessDenied
                                                                             : OpenFailure::Other;
}

// ---- the exclusive lock: a named mutex per device path
//
// The lock on Windows: a named mutex per device path in the session's
// namespace, which every program that locks the same device opens. A mutex
// belongs to the thread that took it (the main thread, as the seam says),
// and the system gives it up when its holder ends, also when the program
// dies: the next holder then takes it as abandoned, which still grants it.

namespace {

using windows::OwnedHandle;

class MutexLock : public NodeLock {
public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override { unlock(); }

    bool tryLock() override
    {
        if (held_ || mutex_.invalid())
            return true; // held already, or nothing to lock with
        const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        return held_;
    }

    void unlock() override
    {
        if (held_)
            ReleaseMutex(mutex_.get());
        held_ = false;
    }

private:
    const OwnedHandle mutex_;
    bool held_ = false;
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string& path)
{
    // A mutex name may hold any character but the backslash.
    std::wstring name = L"Local\\LydranoDevice " + std::wstring(path.begin(), path.end());
    std::replace(name.begin() + 6, name.end(), L'\\', L'/');
    return std::make_unique<MutexLock>(CreateMutexW(nullptr, FALSE, name.c_str()));
}

// ---- the reader thread: overlapped reads
//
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

// ---- the control transfers: hid.dll
//
// The control transfers through the HID class driver's own calls: an output
// report goes as HidD_SetOutputReport, which the driver always sends on the
// control channel (SET_REPORT), never over an interrupt OUT endpoint, and the
// current input report comes from HidD_GetInputReport (GET_REPORT). Both
// calls want a buffer of the device's whole report length, report ID byte
// first; the driver refuses shorter ones. The lengths come from HidP_GetCaps
// (hidapi 0.13 has no report descriptor on Windows to parse).

namespace {

using windows::OwnedHandle;
using windows::ReportCaps;

class WindowsControl : public ControlChannel {
public:
    WindowsControl(OwnedHandle device, ReportCaps caps)
        : device_(std::move(device)), caps_(caps), output_(size_t(caps.outputLength)), input_(size_t(caps.inputLength))
    {
    }

    // A report longer than the device's is refused; a shorter one is sent
    // with zeros to the device's length.
    bool setOutputReport(std::span<const uint8_t> report) override
    {
        if (report.empty() || output_.empty() || report.size() > output_.size())
            return false;
        std::fill(std::copy(report.begin(), report.end(), output_.begin()), output_.end(), uint8_t(0));
        return HidD_SetOutputReport(device_.get(), output_.data(), ULONG(output_.size()));
    }

    // Fetched whole; as much of it as fits is copied into report, and that
    // count is returned (the driver gives the whole report or nothing).
    int getInputReport(std::span<uint8_t> report) override
    {
        if (report.empty() || input_.empty())
            return -1;
        std::fill(input_.begin(), input_.end(), uint8_t(0));
        input_[0] = report[0];
        if (!HidD_GetInputReport(device_.get(), input_.data(), ULONG(input_.size())))
            return -1;
        const size_t n = std::min(input_.size(), report.size());
        std::copy_n(input_.begin(), n, report.begin());
        return int(n);
    }

    // The HID class driver keeps this many input reports for the handle.
    bool setInputQueueLength(int n) override { return HidD_SetNumInputBuffers(device_.get(), ULONG(n)); }

    ReportDescriptorSummary reports() const override
    {
        return {.outputReportLength = caps_.outputLength, .usesReportIds = caps_.usesReportIds, .valid = true};
    }

private:
    const OwnedHandle device_;
    const ReportCaps caps_;
    std::vector<uint8_t> output_;
    std::vector<uint8_t> input_;
};

} // namespace

std::unique_ptr<ControlChannel> openControlChannel(const std::string& path)
{
    OwnedHandle device = windows::openDevice(path, false);
    if (device.invalid())
        return nullptr;
    const ReportCaps caps = windows::reportCaps(device.get());
    return std::make_unique<WindowsControl>(std::move(device), caps);
}

} // namespace lydrano::platform
