#include "app/platform/PointerButtons.h"

#include <windows.h>

namespace lydrano::windows::PointerButtons {

// The buttons' state as the system has it at this moment, whichever window
// holds the mouse (during a frame drag the system's own resize loop does).
// GetAsyncKeyState reads the physical buttons; with all three asked the
// swap of left and right makes no difference.
State query()
{
    const bool held = (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_MBUTTON) | GetAsyncKeyState(VK_RBUTTON)) & 0x8000;
    return held ? State::Held : State::Released;
}

} // namespace lydrano::windows::PointerButtons
