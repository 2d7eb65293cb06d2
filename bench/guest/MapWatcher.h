#pragma once
// Tells when a client maps its first top-level window on the X display: the
// moment a window is shown. Listens on the root window's substructure, so it
// must be created before the client starts.

#include <cstdint>

struct xcb_connection_t;

class MapWatcher {
public:
    MapWatcher();  // connects to $DISPLAY
    ~MapWatcher();
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Waits for the next map of a top-level window (not override-redirect);
    // its window ID, 0 on timeout.
    uint32_t waitForMap(int timeoutMs);

    // Client size of a window; false when it cannot be read.
    bool size(uint32_t window, int& width, int& height);

private:
    xcb_connection_t* connection_ = nullptr;
};
