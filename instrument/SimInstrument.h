#pragma once
// A virtual instrument behind a simulated HID device: the SimDevice's transfer
// hooks feed the model, its output report length follows the model's, and the
// model's unplug request unplugs the device from its backend.
//
//   lydrano::platform::SimBackend& backend = ...;
//   auto tormel = SimInstrument::plug(backend, {.vendorId = 0x152A, .productId = 0x83F0,
//                                               .product = u"Tormel7"_qs});
//   tormel->model().faults().busyPolls = 3;
//
// The unplug is queued on the event loop (it runs at the next message pump
// pass, e.g. in the exchange's pacing wait), because the request comes from
// inside a transfer hook. The backend must outlive a pending unplug.

#include "instrument/VirtualInstrument.h"

#include "hid/platform/sim/SimBackend.h"

#include <QObject>

#include <memory>

namespace lydrano::instrument {

class SimInstrument {
public:
    // Attaches a new model to device. backend may be null; the model's unplug
    // request then only sets its flag.
    SimInstrument(platform::SimBackend* backend, std::shared_ptr<platform::SimDevice> device);
    ~SimInstrument(); // detaches the hooks; a queued unplug is dropped

    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    // Plugs a new device described by description into backend, with an instrument
    // behind it whose output report length is description.outputReportLength.
    static std::unique_ptr<SimInstrument> plug(platform::SimBackend& backend,
                                               platform::SimDeviceDescription description);

    VirtualInstrument& model() { return model_; }
    platform::SimDevice& device() { return *device_; }
    const std::shared_ptr<platform::SimDevice>& devicePtr() const { return device_; }

    // Changes the output report length of the model and of the device alike.
    void setOutputReportLength(int outLen);

    // Run right after the model's unplug request has unplugged the device, in
    // the same event. The sim reports the change later, on the event loop, as
    // a platform does; a test that needs the controller to know at once (a
    // real platform's scan runs at the removal itself) rescans here.
    std::function<void()> onUnplugged;

private:
    platform::SimBackend* backend_;
    std::shared_ptr<platform::SimDevice> device_;
    VirtualInstrument model_;
    QObject context_; // owner of the queued unplug: it dies with this object
};

} // namespace lydrano::instrument
