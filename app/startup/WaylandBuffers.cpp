/*
 * Tells the notices by category and wording: the first must match whole, with NoIntegration filled
 * in, the second only by its beginning, as the list after it varies.
 */
#include "app/startup/WaylandBuffers.h"

#include <cstring>

namespace lydrano::windows::WaylandBuffers {

bool isDeclineNotice(QtMsgType type, const char* category, const QString& message)
{
    if (type != QtWarningMsg || !category || std::strcmp(category, "qt.qpa.wayland") != 0)
        return false;
    return message == QStringLiteral("Failed to load client buffer integration: \"%1\"").arg(QLatin1String(NoIntegration)) ||
           message.startsWith(QLatin1String("Available client buffer integrations: "));
}

} // namespace lydrano::windows::WaylandBuffers
