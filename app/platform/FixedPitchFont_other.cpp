#include "app/platform/FixedPitchFont.h"

namespace lydrano::windows {

// Fixedsys is not there; fontconfig's alias names the system's fixed-pitch
// face (the monospace style hint asks the same where there is no fontconfig).
QStringList fixedPitchFamilies()
{
    return {QStringLiteral("monospace")};
}

} // namespace lydrano::windows
