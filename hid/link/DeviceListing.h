#pragma once
// The listing of a controller's devices, in list order: every device object
// it hands out (HidController::checkOutNext), then every present device it
// could not open (refusedDevices, which names them all only once the
// hand-out has ended). The registry's rebuild and lydrano-address's list and
// open walk it; it is read one row at a time, so a walk that stops at a row
// has opened only the devices before it.
//
//   handed out: Tormel7, Mouse      refused: Late (AccessDenied)
//   rows:       {Tormel7, device}, {Mouse, device}, {Late, no device, AccessDenied}

#include "hid/platform/HidController.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace lydrano::link {

struct ListedDevice {
    // Of the device object (instance left empty), or as the backend reported
    // the device it could not open.
    platform::DeviceInfo info;
    std::unique_ptr<platform::HidDevice> device; // null: present, not opened
    platform::OpenFailure failure = platform::OpenFailure::None; // why not, when device is null

    // A supported instrument (InstrumentIds), by its vendor and product ID.
    bool instrument() const;
};

// What a device object tells of itself, as a DeviceInfo without instance.
platform::DeviceInfo deviceInfo(const platform::HidDevice& device);

class DeviceListing {
public:
    // Walks what controller hands out from now on; it scans nothing itself.
    explicit DeviceListing(platform::HidController& controller) : controller_(controller) {}

    // The next row, or none after the last.
    std::optional<ListedDevice> next();

private:
    platform::HidController& controller_;
    bool handOutEnded_ = false;
    std::vector<platform::HidController::RefusedDevice> refused_; // taken when the hand-out ends
    size_t nextRefused_ = 0;
};

} // namespace lydrano::link
