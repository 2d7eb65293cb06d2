// The control transfers through a hidapi handle (Linux, and wherever hidapi
// is the only access to the devices).
//
// Output reports: hid_send_output_report from hidapi 0.15 on, hid_write
// before. On Linux both end in the same kernel call (hidraw_send_report with
// an output report; 0.15 uses the HIDIOCSOUTPUT ioctl, which kernels from
// 5.11 route exactly like a write): usbhid sends the report as SET_REPORT on
// the control channel when the device has no interrupt OUT endpoint, and
// over that endpoint when it has one, unless usbhid runs with the quirk
// HID_QUIRK_NO_OUTPUT_REPORTS_ON_INTR_EP (0x40000) for the device. No call
// open to a program that keeps usbhid bound chooses the channel itself.

#include "hid/platform/hidapi/HidapiPlatform.h"

#include <hidapi.h>

#include <algorithm>
#include <vector>

namespace lydrano::platform {

namespace {

// hidapi fetches the descriptor from 0.14 on; before, the system's copy.
std::vector<uint8_t> readReportDescriptor([[maybe_unused]] hid_device* device,
                                          [[maybe_unused]] const std::string& path)
{
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 14, 0)
    std::vector<uint8_t> bytes(HID_API_MAX_REPORT_DESCRIPTOR_SIZE);
    const int n = hid_get_report_descriptor(device, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
#else
    return nodeReportDescriptor(path);
#endif
}

class HidapiControl : public ControlChannel {
public:
    HidapiControl(hid_device* device, ReportDescriptorSummary reports) : device_(device), reports_(reports) {}
    ~HidapiControl() override { hid_close(device_); }

    HidapiControl(const HidapiControl&) = delete;
    HidapiControl& operator=(const HidapiControl&) = delete;

    bool setOutputReport(std::span<const uint8_t> report) override
    {
        if (report.empty())
            return false;
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 15, 0)
        return hid_send_output_report(device_, report.data(), report.size()) >= 0;
#else
        return hid_write(device_, report.data(), report.size()) >= 0;
#endif
    }

    // hidapi answers the count of bytes written into report, the report ID
    // byte included: hidraw's count on Linux, which includes it also for a
    // device without report IDs.
    int getInputReport(std::span<uint8_t> report) override
    {
        if (report.empty())
            return -1;
        const int n = hid_get_input_report(device_, report.data(), report.size());
        return n < 0 ? -1 : std::min(n, int(report.size()));
    }

    ReportDescriptorSummary reports() const override { return reports_; }

private:
    hid_device* const device_;
    const ReportDescriptorSummary reports_;
};

} // namespace

std::unique_ptr<ControlChannel> openControlChannel(const std::string& path)
{
    hid_device* device = hid_open_path(path.c_str());
    if (!device)
        return nullptr;
    return std::make_unique<HidapiControl>(device, parseReportDescriptor(readReportDescriptor(device, path)));
}

} // namespace lydrano::platform
