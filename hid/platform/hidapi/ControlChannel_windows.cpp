// The control transfers through the HID class driver's own calls: an output
// report goes as HidD_SetOutputReport, which the driver always sends on the
// control channel (SET_REPORT), never over an interrupt OUT endpoint, and the
// current input report comes from HidD_GetInputReport (GET_REPORT). Both
// calls want a buffer of the device's whole report length, report ID byte
// first; the driver refuses shorter ones. The lengths come from HidP_GetCaps
// (hidapi 0.13 has no report descriptor on Windows to parse).

#include "hid/platform/hidapi/ControlChannel.h"
#include "hid/platform/hidapi/WindowsHid.h"

extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <vector>

namespace hidplatform {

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

} // namespace hidplatform
