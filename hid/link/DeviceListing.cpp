/*
 * Merges the controller's opened and refused devices into one forward-only sequence of rows,
 * passing ownership of each opened device to the caller.
 */
#include "hid/link/DeviceListing.h"

#include "hid/protocol/InstrumentIds.h"

namespace lydrano::link {

bool ListedDevice::instrument() const
{
    return protocol::isInstrument(info.vendorId, info.productId);
}

platform::DeviceInfo deviceInfo(const platform::HidDevice& device)
{
    return {device.path(), device.vendorId(), device.productId(), device.productName(), device.serialNumber(), {}};
}

std::optional<ListedDevice> DeviceListing::next()
{
    if (!handOutEnded_) {
        if (std::unique_ptr<platform::HidDevice> device = controller_.checkOutNext()) {
            platform::DeviceInfo info = deviceInfo(*device);
            return ListedDevice{std::move(info), std::move(device)};
        }
        // Latched, so later calls never ask the controller again and the refused list is fetched
        // once.
        handOutEnded_ = true;
        refused_ = controller_.refusedDevices();
    }
    // With two refused devices, indexes 0 and 1 yield rows; at 2 every further call returns none.
    if (nextRefused_ == refused_.size())
        return std::nullopt;
    auto& refused = refused_[nextRefused_++];
    return ListedDevice{std::move(refused.info), nullptr, refused.failure};
}

} // namespace lydrano::link
