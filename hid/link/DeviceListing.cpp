#include "hid/link/DeviceListing.h"

#include "hid/protocol/InstrumentIds.h"

namespace hidlink {

bool ListedDevice::instrument() const
{
    return isInstrument(info.vendorId, info.productId);
}

hidplatform::DeviceInfo deviceInfo(const hidplatform::HidDevice& device)
{
    return {device.path(), device.vendorId(), device.productId(), device.productName(), device.serialNumber(), {}};
}

std::optional<ListedDevice> DeviceListing::next()
{
    if (!handOutEnded_) {
        if (std::unique_ptr<hidplatform::HidDevice> device = controller_.checkOutNext()) {
            hidplatform::DeviceInfo info = deviceInfo(*device);
            return ListedDevice{std::move(info), std::move(device)};
        }
        handOutEnded_ = true;
        refused_ = controller_.refusedDevices();
    }
    if (nextRefused_ == refused_.size())
        return std::nullopt;
    auto& refused = refused_[nextRefused_++];
    return ListedDevice{std::move(refused.info), nullptr, refused.failure};
}

} // namespace hidlink
