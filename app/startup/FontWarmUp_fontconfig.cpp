#include "app/startup/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace lydrano::windows {

// FcInit is safe on any thread; the toolkit's own later call finds the
// configuration loaded and returns at once.
FontWarmUp::FontWarmUp() : thread_([] { FcInit(); }) {}

void FontWarmUp::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace lydrano::windows
