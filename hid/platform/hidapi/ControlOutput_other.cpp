#include "ControlOutput.h"

namespace hidplatform {

// No node of our own to set a report on: hid_write it is. (Windows' hidapi
// writes with WriteFile, macOS' with IOHIDDeviceSetReport, the latter on the
// control channel already.)
ControlOutput::ControlOutput(const std::string&) {}
ControlOutput::~ControlOutput() = default;

ControlOutput::Result ControlOutput::send(std::span<const uint8_t>)
{
    return Result::Unsupported;
}

} // namespace hidplatform
