#include "hid/link/AccessFix.h"

#include "hid/link/UdevAccess.h"

#include <QFileInfo>

namespace lydrano::link {

// The text for the udev rule as it stands now for this program: the
// running executable (/proc/self/exe) tells an installed program from one in
// a build tree.
QString accessFixText()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return link::UdevAccess::accessText(
        link::UdevAccess::findRule(program, [](const QString& path) { return QFileInfo::exists(path); }));
}

} // namespace lydrano::link
