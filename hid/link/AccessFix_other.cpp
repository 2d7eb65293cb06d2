#include "hid/link/AccessFix.h"

// Windows and macOS give an ordinary user the HID devices the program uses:
// there is no access setting to point to.
QString accessFixText()
{
    return {};
}
