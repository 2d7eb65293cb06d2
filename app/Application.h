#pragma once
// Start-up and shut-down of the program, shared by the program entry, the
// demo and the tests; only the device backend differs between them.
//
// Order: the main window (Lydrano) is created first, then the HID window
// (HID_Unit), hidden, whose controller queues its first device scan. When
// the event loop runs, the main window is shown (FormShow with its 500 ms
// wait, then visible and active). Closing the main window ends the loop; the
// HID window is destroyed first, then the main window.

#include "hid/platform/HidBackend.h"

#include <functional>
#include <memory>

namespace lydrano::windows::Application {

// Called once, after the main window exists and before the HID window is made.
using BackendFactory = std::function<std::unique_ptr<platform::Backend>()>;

// Creates both windows and queues the showing of the main window.
void createWindows(const BackendFactory& makeBackend);

// Destroys the HID window, then the main window; the unit pointers become null.
void destroyWindows();

// createWindows, the event loop, destroyWindows. Needs the application object.
// Returns the event loop's exit code.
int runWindows(const BackendFactory& makeBackend);

// The whole program: the application object, then runWindows. Takes no
// command-line options of its own.
int runApplication(int argc, char** argv, const BackendFactory& makeBackend);

} // namespace lydrano::windows::Application
