#pragma once
// The main thread's side of an opened device (internal to the hidapi
// backend): the control transfers and what the device declares about its
// reports. The reader thread has an InputReader of its own on the same path.
//
// Two implementations, picked by the build:
//   ControlChannel_hidapi.cpp   a hidapi handle; the lengths from the report descriptor
//   ControlChannel_windows.cpp  the HID class driver's own calls (hid.dll), which
//                               hidapi 0.13 does not offer: an output report as
//                               HidD_SetOutputReport, the lengths from HidP_GetCaps

#include "hid/platform/ReportDescriptor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace hidplatform {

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

} // namespace hidplatform
