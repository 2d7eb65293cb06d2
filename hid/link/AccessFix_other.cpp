#include "hid/link/AccessFix.h"

namespace lydrano::link {

// Windows and macOS give an ordinary user the HID devices the program uses:
// there is no access setting to point to.
QString accessFixText()
{
    return {};
}

} // namespace lydrano::link
