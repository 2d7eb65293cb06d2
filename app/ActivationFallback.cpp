#include "app/ActivationFallback.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace lydrano::windows::ActivationFallback {
namespace {

// Wayland's platform plugins are "wayland", "wayland-egl" and so on.
bool platformActivatesOnRequest()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Watches the window's native window for its first Expose; goes with it.
class ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow* native, QWidget* window, std::function<void()> run)
        : QObject(native), native_(native), window_(window), run_(std::move(run))
    {
        native->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && native_->isExposed()) {
            native_->removeEventFilter(this);
            // After the expose has been handled, like an activation that
            // follows the window's mapping.
            QPointer<QWidget> window = window_;
            auto run = run_;
            QMetaObject::invokeMethod(
                native_, [window, run] { if (window) run(); }, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* native_;
    QPointer<QWidget> window_;
    std::function<void()> run_;
};

} // namespace

void afterFirstExposure(QWidget* window, std::function<void()> firstActivation)
{
    if (platformActivatesOnRequest() || !window->windowHandle())
        return;
    new ExposureWatch(window->windowHandle(), window, std::move(firstActivation));
}

} // namespace lydrano::windows::ActivationFallback
