/*
 * Opens a HID device by its UTF-8 path and asks the HID parser for its report lengths and its use
 * of report IDs. The caller opens the device first and hands the handle to reportCaps, which
 * neither keeps nor closes it. Failure shows as an invalid handle or as fields left at zero.
 */
#include "hid/platform/hidapi/WindowsHid.h"

// MinGW's HID headers declare C functions without extern "C".
extern "C" {
#include <hidsdi.h> // with hidpi.h, after the usage types it needs
}

#include <vector>

namespace hidplatform::windows {

namespace {

std::wstring widePath(const std::string& path)
{
    // The first call only measures. The length is passed explicitly, so no terminator is counted;
    // an empty path or a failed conversion gives an empty string.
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
    // n goes in as the room in the array and comes back as the entries filled in, which bounds the
    // loop.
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
    // The parser data belongs to this function and is freed whether or not HidP_GetCaps succeeded,
    // so nothing may return between the two.
    HidD_FreePreparsedData(data);
    return caps;
}

} // namespace hidplatform::windows
