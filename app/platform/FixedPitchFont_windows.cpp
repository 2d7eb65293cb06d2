#include "app/platform/FixedPitchFont.h"

namespace lydrano::windows {

// Fixedsys is a font of the Windows platform; Courier New, fixed pitch too
// and installed with every Windows, serves where it is missing.
QStringList fixedPitchFamilies()
{
    return {QStringLiteral("Fixedsys"), QStringLiteral("Courier New")};
}

} // namespace lydrano::windows
