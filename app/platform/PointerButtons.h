#pragma once
// Whether a mouse button is held down at this moment, as the window system
// knows it. A resize by a drag of the window frame is run by the window
// manager, whose pointer grab keeps the button presses from the program, so
// the program's own record of the buttons (QGuiApplication::mouseButtons)
// does not know about it; only the window system does.
//
// One implementation per platform, chosen by CMake:
//   PointerButtons_xcb.cpp   X11: the pointer query of the X server
//   PointerButtons_windows.cpp  Windows: the system's button state
//   PointerButtons_none.cpp  elsewhere: Unknown

namespace lydrano::windows::PointerButtons {

enum class State {
    Unknown,  // the platform does not tell (or the program runs on another one)
    Held,     // the left, middle or right button is down
    Released, // none of them is down
};

State query();

} // namespace lydrano::windows::PointerButtons
