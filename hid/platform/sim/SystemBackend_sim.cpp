// The system backend of a build that has no hidapi (LYDRANO_BACKEND=sim): a
// sim backend with nothing plugged in, so that the programs build and run,
// and list no instrument.

#include "hid/platform/sim/SimBackend.h"

namespace lydrano::platform {

std::unique_ptr<Backend> createSystemBackend()
{
    return std::make_unique<SimBackend>();
}

} // namespace lydrano::platform
