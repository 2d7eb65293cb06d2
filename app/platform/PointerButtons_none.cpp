/*
 * Asks no window system, so held and released buttons both give Unknown.
 */
#include "app/platform/PointerButtons.h"

namespace lydrano::windows::PointerButtons {

State query()
{
    return State::Unknown;
}

} // namespace lydrano::windows::PointerButtons
