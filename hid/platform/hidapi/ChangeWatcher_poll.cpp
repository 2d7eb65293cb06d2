// Polling change notification, for platforms without a device monitor here
// and as the fallback where the monitor cannot be made.

#include "hid/platform/hidapi/ChangeWatcher.h"

#include <QTimer>

namespace hidplatform {

std::unique_ptr<QObject> createPollingWatcher(std::function<void()> onChange, std::chrono::milliseconds interval)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(interval);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onChange));
    timer->start();
    return timer;
}

} // namespace hidplatform
