// Linux change notification: a libudev monitor on the hidraw subsystem,
// watched from the event loop.

#include "hid/platform/hidapi/ChangeWatcher.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <libudev.h>

namespace hidplatform {

namespace {

class UdevWatcher : public QObject {
public:
    UdevWatcher(udev* context, udev_monitor* monitor, std::function<void()> onChange)
        : udev_(context), monitor_(monitor), onChange_(std::move(onChange)),
          notifier_(udev_monitor_get_fd(monitor), QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &UdevWatcher::drain);
    }

    ~UdevWatcher() override
    {
        notifier_.setEnabled(false);
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }

private:
    // Takes every pending event (the socket is non-blocking), then reports
    // once when any of them was a hidraw event: a burst of events is one
    // rescan, and the kernel source's events for other subsystems (which
    // libudev filters out) cost nothing.
    void drain()
    {
        int received = 0;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            udev_device_unref(device);
            ++received;
        }
        if (received > 0)
            onChange_();
    }

    udev* udev_;
    udev_monitor* monitor_;
    std::function<void()> onChange_;
    QSocketNotifier notifier_;
};

// "udev": events after the daemon applied its rules (the node's permissions
// are then in place). Without a daemon nobody sends those, so listen to the
// kernel's own events instead.
const char* monitorSource()
{
    return QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
}

} // namespace

std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange)
{
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, monitorSource());
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevWatcher>(context, monitor, std::move(onChange));
}

} // namespace hidplatform
