#pragma once
// Loads the system's font configuration on a thread of its own while the
// application object connects to the display, so that the first control with
// text (made in the showing's wait, see Application.cpp) finds it ready.
// On Linux that load (fontconfig parsing its configuration and caches) is the
// largest single cost before the main window can show: loading it beside the
// display connection takes about 0.2 s off the start to the window shown (in
// the guest benchmark on xcb). Elsewhere the platform has nothing comparable
// and this does nothing.
//
//   FontWarmUp fonts;          // first thing in main
//   QApplication app(...);
//   fonts.wait();              // before any widget is made

#include <thread>

namespace lydrano::windows {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp() { wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once the configuration is loaded (at once where nothing is loaded).
    void wait();

private:
    std::thread thread_;
};

} // namespace lydrano::windows
