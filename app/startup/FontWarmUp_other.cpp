/*
 * Starts no thread, so wait() has nothing to join.
 */
#include "app/startup/FontWarmUp.h"

namespace lydrano::windows {

FontWarmUp::FontWarmUp() = default;

void FontWarmUp::wait() {}

} // namespace lydrano::windows
