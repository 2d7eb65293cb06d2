/*
 * Sets no variable and installs no handler, so messages pass unfiltered.
 */
#include "app/startup/WaylandBuffers.h"

namespace lydrano::windows::WaylandBuffers {

void declineOpenGl() {}

} // namespace lydrano::windows::WaylandBuffers
