#pragma once
// What the Windows side of the hidapi backend shares (ControlChannel_windows,
// InputReader_windows, NodeAccess_windows): a HID device opened by its
// interface path as hid_enumerate gives it (UTF-8), and what the HID class
// driver tells about the device's reports.

#include <windows.h>

#include <string>

namespace hidplatform::windows {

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

} // namespace hidplatform::windows
