/*
 * Names the integration in the environment, then filters the messages this brings; a value already
 * set prevents both.
 */
#include "app/startup/WaylandBuffers.h"

#include <QByteArray>
#include <QMessageLogContext>

namespace lydrano::windows::WaylandBuffers {

namespace {

constexpr char Variable[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

QtMessageHandler previousHandler = nullptr;

void keepBackDeclineNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isDeclineNotice(type, context.category, message))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void declineOpenGl()
{
    // A second call also ends here, as the first has set the variable; otherwise the filter would
    // become its own previousHandler and recurse.
    if (qEnvironmentVariableIsSet(Variable))
        return;
    qputenv(Variable, QByteArray(NoIntegration));
    previousHandler = qInstallMessageHandler(keepBackDeclineNotices);
}

} // namespace lydrano::windows::WaylandBuffers
