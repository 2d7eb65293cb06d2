#include "hid/link/AccessFix.h"

namespace lydrano::link {

// On Windows a user may open every instrument; one that cannot be opened is
// mostly held by another program. Only a new arrival of the device makes the
// program try it again, hence the replug.
QString accessFixText()
{
    return QStringLiteral(
        "Another program is using the instrument. Close that program (another instrument program, "
        "or a second copy of this one), then unplug the instrument and plug it in again.");
}

} // namespace lydrano::link
