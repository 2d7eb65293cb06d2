/*
 * Connects the device's transfer hooks to the model and carries the model's unplug request back to
 * the backend. Transfers run straight through into the model, while an unplug waits for the event
 * loop.
 */
#include "instrument/SimInstrument.h"

#include <QTimer>

namespace lydrano::instrument {

// The model reads its length through device_, not the moved-from parameter, so device_ must stay
// declared before model_.
SimInstrument::SimInstrument(platform::SimBackend* backend, std::shared_ptr<platform::SimDevice> device)
    : backend_(backend), device_(std::move(device)), model_(device_->description().outputReportLength)
{
    device_->onSetOutputReport = [this](std::span<const uint8_t> report) { return model_.setOutputReport(report); };
    device_->onGetInputReport = [this](std::span<uint8_t> report) { return model_.getInputReport(report); };
    model_.onUnplugRequest = [this] {
        if (!backend_)
            return;
        QTimer::singleShot(0, &context_, [this] {
            // The device may have gone by another way while the call was queued.
            if (!device_->present())
                return;
            backend_->unplug(device_);
            if (onUnplugged)
                onUnplugged();
        });
    };
}

SimInstrument::~SimInstrument()
{
    // The device is shared and may outlive this object; its hooks capture this and would call a
    // destroyed model.
    device_->onSetOutputReport = nullptr;
    device_->onGetInputReport = nullptr;
}

std::unique_ptr<SimInstrument> SimInstrument::plug(platform::SimBackend& backend, platform::SimDeviceDescription description)
{
    return std::make_unique<SimInstrument>(&backend, backend.plug(std::move(description)));
}

void SimInstrument::setOutputReportLength(int outLen)
{
    // Both lengths change together, because the model refuses a report of any other size than its
    // own.
    model_.setOutputReportLength(outLen);
    device_->description().outputReportLength = outLen;
}

} // namespace lydrano::instrument
