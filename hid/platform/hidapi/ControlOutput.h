#pragma once
// Output reports as SET_REPORT requests on the control channel, where hidapi
// has no call for it.
//
// The instruments' firmware answers output reports that come as SET_REPORT
// on the control endpoint. hidapi sends them so from 0.15 on
// (hid_send_output_report). Before that only hid_write is there, and Linux
// sends a hid_write over the interrupt OUT endpoint when the device has one,
// which such firmware does not read. On Linux this sets the report with
// hidraw's HIDIOCSOUTPUT ioctl (kernel 5.11 and later) on a handle of its own
// on the node; elsewhere, and on kernels without that ioctl, it reports
// Unsupported and the caller falls back to hid_write.

#include <cstdint>
#include <span>
#include <string>

namespace hidplatform {

class ControlOutput {
public:
    enum class Result { Sent, Failed, Unsupported };

    // Opens the node at path for the ioctl; a node that cannot be opened
    // leaves every send() Unsupported.
    explicit ControlOutput(const std::string& path);
    ~ControlOutput();
    ControlOutput(const ControlOutput&) = delete;
    ControlOutput& operator=(const ControlOutput&) = delete;

    // report[0] is the report ID (0 for devices without IDs, which the kernel
    // then leaves out of the request); report.size() is the whole length.
    // Failed: the device refused or the transfer failed (sent, not taken).
    Result send(std::span<const uint8_t> report);

private:
    int fd_ = -1;
};

} // namespace hidplatform
