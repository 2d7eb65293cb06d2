#include "hid/link/DeviceRegistry.h"

#include "hid/link/DeviceDisplayName.h"

#include <utility>

namespace lydrano::link {

namespace {

using platform::HidDevice;

// Input reports the driver keeps for each listed device, on each of its handles.
constexpr int InputQueueLength = 128;

} // namespace

DeviceRegistry::DeviceRegistry(std::unique_ptr<platform::Backend> backend)
    : HidCtl(new platform::HidController(std::move(backend))), controller_(HidCtl)
{
}

DeviceRegistry::~DeviceRegistry()
{
    shutDown();
}

void DeviceRegistry::shutDown()
{
    HidCtl->onDeviceChange = nullptr;
    HidCtl->setOnDeviceData(nullptr);
    handler_ = nullptr;
    CurrentDevice = nullptr;
    // Every reader stops here, while the controller is still there to take
    // its devices back.
    destroyDeviceObjects();
}

DeviceRegistry::Change DeviceRegistry::beginRebuild()
{
    if (!CurrentDevice)
        return Change::Rebuild;
    // A transfer may be talking to it: keep every device object as it is.
    if (CurrentDevice->pluggedIn())
        return Change::Skipped;
    // Cleared before the loss is told: a rebuild nested in the teller's
    // dialog must not report the same loss again.
    CurrentDevice = nullptr;
    return Change::CurrentGone;
}

void DeviceRegistry::rebuild()
{
    MatchingDevices.clear();
    UnopenedInstruments.clear();
    destroyDeviceObjects();
    texts_.clear();

    DeviceListing listing(*HidCtl);
    while (std::optional<ListedDevice> row = listing.next()) {
        if (row->device)
            takeIn(std::move(row->device), row->instrument());
        else
            listUnopened(*row);
    }
}

QString DeviceRegistry::DeviceDisplayName(const HidDevice& device)
{
    return link::deviceDisplayName(deviceInfo(device));
}

void DeviceRegistry::takeIn(std::unique_ptr<HidDevice> device, bool instrument)
{
    texts_.append(DeviceDisplayName(*device));
    if (instrument)
        MatchingDevices.append(texts_.back());
    device->setNumInputBuffers(InputQueueLength);
    device->setNumOverlappedBuffers(InputQueueLength);
    devices_.push_back(std::move(device)); // the object of the row of the same number
}

HidDevice* DeviceRegistry::deviceAt(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < devices_.size() ? devices_[row].get() : nullptr;
}

void DeviceRegistry::makeCurrent(int row)
{
    if (CurrentDevice)
        CurrentDevice->setOnData(nullptr); // stops its reader; it stays silent until armed again
    CurrentDevice = nullptr;
    HidDevice* device = deviceAt(row);
    if (!device)
        return;
    device->setOnData(handler_);
    CurrentDevice = device;
}

void DeviceRegistry::setReportHandler(HidDevice::DataHandler handler)
{
    handler_ = handler;
    HidCtl->setOnDeviceData(std::move(handler));
}

// A device that is there but could not be opened (on Linux mostly a hidraw
// node this user has no access to) is listed, marked, rather than left out:
// the tester would otherwise hide the very device the user is looking for.
void DeviceRegistry::listUnopened(const ListedDevice& row)
{
    const QString name = link::deviceDisplayName(row.info);
    texts_.append(link::unopenedItemText(name, row.failure));
    if (row.instrument())
        UnopenedInstruments.append({name, row.failure});
}

void DeviceRegistry::destroyDeviceObjects()
{
    // Taken out of devices_ first, so that deviceAt never returns an object
    // that is going. Destroying a device object does not fail (destructors do
    // not throw), so no object can keep the others from going.
    platform::destroyDevices(std::exchange(devices_, {}));
}

} // namespace lydrano::link
