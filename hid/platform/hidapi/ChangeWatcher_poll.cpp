// Polling change notification, for platforms without a device monitor here
// and as the fallback where the monitor cannot be made.

#include "ChangeWatcher.h"

#include <QTimer>

namespace hidplatform {

std::unique_ptr<QObject> createPollingWatcher(std::function<void()> onChange)
{
    constexpr int PollIntervalMs = 1000;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(PollIntervalMs);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onChange));
    timer->start();
    return timer;
}

} // namespace hidplatform
