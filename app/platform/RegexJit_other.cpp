/*
 * Leaves the environment as it is, so Qt decides about the JIT.
 */
#include "app/platform/RegexJit.h"

namespace lydrano::windows::RegexJit {

void configure() {}

} // namespace lydrano::windows::RegexJit
