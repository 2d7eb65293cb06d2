// Change notification on Windows: a hidden top-level window of its own that
// receives WM_DEVICECHANGE. The system broadcasts DBT_DEVNODES_CHANGED to
// every top-level window when a device node is added or removed; the window
// also registers for the arrival and removal of HID device interfaces
// (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE), which come once the
// interface can be opened. Qt's event loop dispatches the messages of every
// window of the main thread, so the tool without a window of its own gets
// them too. A burst of messages makes one call of onChange, queued, after
// the messages (nothing is enumerated inside the window procedure).

#include "hid/platform/hidapi/ChangeWatcher.h"

#include <QMetaObject>
#include <QObject>

#include <windows.h>

#include <dbt.h>
extern "C" {
#include <hidsdi.h>
}

namespace hidplatform {

namespace {

const wchar_t ClassName[] = L"LydranoDeviceChange";

class DeviceChangeWindow : public QObject {
public:
    explicit DeviceChangeWindow(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    ~DeviceChangeWindow() override
    {
        if (notification_)
            UnregisterDeviceNotification(notification_);
        if (window_)
            DestroyWindow(window_);
    }

    DeviceChangeWindow(const DeviceChangeWindow&) = delete;
    DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

    bool create()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        static const bool registered = [instance] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = procedure;
            wc.hInstance = instance;
            wc.lpszClassName = ClassName;
            return RegisterClassW(&wc) != 0;
        }();
        if (!registered)
            return false;
        // Top-level (not HWND_MESSAGE): message-only windows get no broadcasts.
        window_ = CreateWindowExW(0, ClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
        if (!window_)
            return false;
        SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        HidD_GetHidGuid(&filter.dbcc_classguid);
        // Without it only the broadcast comes; still a watcher.
        notification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        return true;
    }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
            if (auto* self = reinterpret_cast<DeviceChangeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                self->changed();
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void changed()
    {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                onChange_();
            },
            Qt::QueuedConnection);
    }

    const std::function<void()> onChange_;
    HWND window_ = nullptr;
    HDEVNOTIFY notification_ = nullptr;
    bool queued_ = false;
};

} // namespace

std::unique_ptr<QObject> createSystemWatcher(std::function<void()> onChange)
{
    auto watcher = std::make_unique<DeviceChangeWindow>(std::move(onChange));
    return watcher->create() ? std::move(watcher) : nullptr;
}

} // namespace hidplatform
