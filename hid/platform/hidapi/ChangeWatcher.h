#pragma once
// Change notification for the hidapi backend: an object that runs onChange on
// the main thread whenever HID devices may have come or gone, for as long as
// it lives. The controller rescans and compares, so a spurious call costs one
// enumeration and nothing else.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace hidplatform {

// Calls onChange every interval (about once a second by default) until the
// returned object is destroyed. Works everywhere.
std::unique_ptr<QObject> createPollingWatcher(std::function<void()> onChange,
                                              std::chrono::milliseconds interval = std::chrono::seconds(1));

// The platform's own change notification, or nullptr where it has none here
// or none can be made (the backend then polls). On Linux a libudev monitor on
// the hidraw subsystem, receiving from the udev daemon, or straight from the
// kernel where no daemon runs (containers, minimal systems). Receiving is
// enabled on return, so an event between this call and the first enumeration
// is not missed.
std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange);

} // namespace hidplatform
