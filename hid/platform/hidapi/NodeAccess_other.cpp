#include "hid/platform/hidapi/NodeAccess.h"

namespace hidplatform {

// Windows and macOS give an ordinary user every HID device the program can
// use; a failure there is not a question of access rights the user could fix.
OpenFailure openFailureOf(const std::string&)
{
    return OpenFailure::Other;
}

} // namespace hidplatform
