#pragma once
// The device registry: the devices the controller hands out, the supported
// instruments among them, and the one device a transfer talks to. Qt Core
// only; the HID window (THID_Unit) is the registry with a view: it shows the
// listing in its list box and raises the events.
//
// The listing, in list order: one row per device object the controller
// handed out at the last rebuild (in hand-out order, text = display name),
// then one row per present device that it could not open (text = display
// name with a mark, no device object). Rows are the list box's rows.
//
// A rebuild runs in two steps, so that the window can tell of a loss between
// them: beginRebuild decides (skipped entirely while CurrentDevice is set and
// still plugged in, since a transfer may be talking to it; when the current
// device has gone it is forgotten first), rebuild takes in what the
// controller hands out.
//
// All members are used on the main thread.

#include "hid/link/DeviceListing.h"
#include "hid/platform/HidController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lydrano::link {

// A supported instrument that is present but could not be opened: its
// display name (as it would be listed) and why.
struct UnopenedInstrument {
    QString name;
    platform::OpenFailure failure;
    bool operator==(const UnopenedInstrument&) const = default;
};

class DeviceRegistry {
public:
    // Creates the controller over backend; it queues its first scan.
    explicit DeviceRegistry(std::unique_ptr<platform::Backend> backend);
    ~DeviceRegistry(); // shutDown(), then the controller goes
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    platform::HidController* const HidCtl;

    // The display names of the listed supported instruments, in list order.
    QStringList MatchingDevices;
    // The supported instruments present that the controller could not open,
    // in list order; rebuilt with MatchingDevices.
    QList<UnopenedInstrument> UnopenedInstruments;
    platform::HidDevice* CurrentDevice = nullptr; // never owned

    enum class Change {
        Skipped,     // CurrentDevice is set and plugged in: nothing changes
        CurrentGone, // CurrentDevice had gone and is none now; rebuild next
        Rebuild,     // rebuild next
    };
    Change beginRebuild();
    // Gives back every device object, then lists what the controller hands
    // out (input queues of 128 reports) and the devices it could not open.
    void rebuild();
    // The listing name of a device object (DeviceDisplayName.h), as the
    // rebuild names the rows.
    static QString DeviceDisplayName(const platform::HidDevice& device);

    int rowCount() const { return static_cast<int>(texts_.size()); }
    const QStringList& rowTexts() const { return texts_; }
    // The first row whose text equals name exactly, or -1.
    int rowOf(const QString& name) const { return static_cast<int>(texts_.indexOf(name)); }
    // The device object of row, or nullptr (also for an unopened device's row).
    platform::HidDevice* deviceAt(int row) const;
    // Whether row is the row of a device object (the others cannot be selected).
    bool opened(int row) const { return deviceAt(row) != nullptr; }

    // Disarms CurrentDevice (its reader stops), then makes row's device
    // current and arms it with the report handler; none when row has no
    // device object.
    void makeCurrent(int row);
    // Forgets CurrentDevice; its reader keeps running.
    void ReleaseDevice() { CurrentDevice = nullptr; }

    // Forgets CurrentDevice, disarms the controller and gives back every
    // device object (their readers stop). A view built on the registry calls
    // it first in its own destructor, so that no report reaches it while it
    // goes; the registry's destructor calls it again (then it does nothing).
    void shutDown();

    // The data handler of the listed devices: the controller's default for
    // new device objects, and the one makeCurrent arms with.
    void setReportHandler(platform::HidDevice::DataHandler handler);

private:
    void destroyDeviceObjects();
    void takeIn(std::unique_ptr<platform::HidDevice> device, bool instrument);
    void listUnopened(const ListedDevice& row);

    std::unique_ptr<platform::HidController> controller_;
    std::vector<std::unique_ptr<platform::HidDevice>> devices_; // rows 0 .. size-1
    QStringList texts_;                                            // every row
    platform::HidDevice::DataHandler handler_;
};

} // namespace lydrano::link
