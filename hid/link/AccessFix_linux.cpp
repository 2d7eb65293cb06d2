#include "hid/link/AccessFix.h"

// The udev rule that the package installs gives the instruments' hidraw
// nodes to the user at the desktop; built from source, these are the two
// lines of the README. The rule acts when a device is added, hence the replug.
QString accessFixText()
{
    return QStringLiteral(
        "The udev rule 60-lydrano-instruments.rules gives the instruments to the desktop user. "
        "The package installs it; from the source folder, once built:\n\n"
        "sudo install -m 644 build/packaging/linux/60-lydrano-instruments.rules /etc/udev/rules.d/\n"
        "sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"
        "Then unplug the instrument and plug it in again.");
}
