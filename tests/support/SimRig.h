#pragma once
// Test fixture: the real controller over a sim backend, as the registry holds
// one, plus helpers that let the event loop catch up with what was posted.

#include "hid/platform/HidController.h"
#include "hid/platform/sim/SimBackend.h"

#include <QStringList>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lydrano::testing {

using platform::HidController;
using platform::HidDevice;
using platform::SimBackend;
using platform::SimDevice;
using platform::SimDeviceDescription;

using Devices = std::vector<std::unique_ptr<HidDevice>>;

struct SimRig {
    SimBackend* sim = nullptr; // owned by ctl
    std::unique_ptr<HidController> ctl;
    int notifications = 0;

    SimRig()
    {
        auto backend = std::make_unique<SimBackend>();
        sim = backend.get();
        ctl = std::make_unique<HidController>(std::move(backend));
        ctl->onDeviceChange = [this](HidController*) { ++notifications; };
    }

    std::shared_ptr<SimDevice> plug(const QString& product, size_t position = size_t(-1))
    {
        SimDeviceDescription description;
        description.vendorId = 0x152A;
        description.productId = 0x83F0;
        description.product = product;
        return sim->plug(description, position);
    }
};

// Handles events until everything posted before the call has been handled
// (posted events of one thread run in posting order).
[[nodiscard]] inline bool catchUp()
{
    bool reached = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return reached; }, 10000);
}

// Waits for a condition set by another thread WITHOUT handling events, so
// that nothing posted to the main thread runs meanwhile.
[[nodiscard]] inline bool waitWithoutEvents(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every device the controller hands out now, in hand-out order.
inline Devices handOutAll(HidController& ctl)
{
    Devices out;
    while (auto device = ctl.checkOutNext())
        out.push_back(std::move(device));
    return out;
}

inline QStringList products(const Devices& devices)
{
    QStringList names;
    for (const auto& d : devices)
        names << d->productName();
    return names;
}

} // namespace lydrano::testing
