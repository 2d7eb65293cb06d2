#include "app/platform/PointerButtons.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace lydrano::windows::PointerButtons {

// Asks the X server for the pointer's button state (a round trip). The same
// program can run on another Qt platform (Wayland, offscreen), where the X11
// interface is absent: then nothing is known.
State query()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return State::Unknown;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return State::Unknown;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return State::Unknown;
    // Left, middle, right; 4 and 5 are the wheel, pressed and released at once.
    constexpr uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool held = (reply->mask & buttons) != 0;
    std::free(reply);
    return held ? State::Held : State::Released;
}

} // namespace lydrano::windows::PointerButtons
