/*
 * Finds out over its own X connection when another client's top-level window is mapped. The
 * constructor subscribes to the root window's events, which then queue up until waitForMap takes
 * them, so a map that happens before the call is still seen. When no connection could be made,
 * connection_ stays null and waitForMap returns 0 at once.
 */
#include "bench/guest/MapWatcher.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <poll.h>

namespace {

// The X server refuses a connection now and then while it is still taking
// down the clients of the run before (the guest's Xvfb under load); a refusal
// lost that run's figure. Asked again for up to two seconds.
xcb_connection_t* connectWithRetry(int& screenIndex)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_connection_t* c = xcb_connect(nullptr, &screenIndex);
        if (!xcb_connection_has_error(c))
            return c;
        // xcb_connect returns an object even on failure, and it has to be released.
        xcb_disconnect(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

} // namespace

MapWatcher::MapWatcher()
{
    int screenIndex = 0;
    xcb_connection_t* c = connectWithRetry(screenIndex);
    if (!c)
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The iterator begins at screen 0; a display of ":0.1" gives screenIndex 1 and so one step.
    for (int i = 0; i < screenIndex; ++i)
        xcb_screen_next(&it);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests; without the flush the client could map its window before the server
    // knows of the subscription.
    xcb_flush(c);
    connection_ = c;
}

MapWatcher::~MapWatcher()
{
    if (connection_)
        xcb_disconnect(connection_);
}

uint32_t MapWatcher::waitForMap(int timeoutMs)
{
    if (!connection_)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            uint32_t mapped = 0;
            // The top bit marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect)
                    mapped = map->window;
            }
            // The caller owns each polled event; the window ID was copied out before this.
            std::free(event);
            if (mapped)
                return mapped;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        // Sleeps only once the queue is empty, as events xcb has already read would not wake poll.
        // Waking proves nothing by itself, so the loop looks again with the time that is left.
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}

bool MapWatcher::size(uint32_t window, int& width, int& height)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!geometry)
        return false;
    width = geometry->width;
    height = geometry->height;
    std::free(geometry);
    return true;
}
