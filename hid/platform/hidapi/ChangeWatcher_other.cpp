#include "hid/platform/hidapi/ChangeWatcher.h"

#include <QObject>

namespace hidplatform {

// No change notification of the platform's own is used here yet: the backend polls.
std::unique_ptr<QObject> createSystemWatcher(std::function<void()>)
{
    return nullptr;
}

} // namespace hidplatform
