#include "hid/link/UdevAccess.h"

#include <QDir>
#include <QFileInfo>

namespace lydrano::link::UdevAccess {

namespace {

// A build tree is found from a program at most this many folders below its
// top (build/tests/auto/NAME/ holds the deepest programs).
constexpr int BuildTreeDepth = 4;

// Who the rule serves: logind gives a node tagged uaccess to the user of the
// active session at the local seat, and only while it is active.
const QString Seat = QStringLiteral(
    "The udev rule %1 gives the instruments to the user at the local seat: the one logged in at this "
    "computer's own screen and keyboard, not a login over SSH, a job run from cron or another user's session.");

// The commands that install the rule at path and apply it to the instruments
// plugged in already.
QString installCommands(const QString& path)
{
    return QStringLiteral("sudo install -m 644 %1 /etc/udev/rules.d/\n"
                          "sudo udevadm control --reload-rules && "
                          "sudo udevadm trigger --action=change --subsystem-match=hidraw\n\n"
                          "If the instrument is still refused, unplug it and plug it in again.")
        .arg(path);
}

// The folder above dir, count times.
QString up(QString dir, int count)
{
    for (int n = 0; n < count; ++n)
        dir = QFileInfo(dir).path();
    return dir;
}

QString besideTheProgram(const QString& programPath, const FileExists& exists)
{
    const QString dir = QFileInfo(programPath).path();
    if (QFileInfo(dir).fileName() == QLatin1String("bin")) {
        const QString rule = up(dir, 1) + QStringLiteral("/lib/udev/rules.d/") + RuleName;
        if (exists(rule))
            return rule;
    }
    for (int level = 0; level < BuildTreeDepth; ++level) {
        const QString top = up(dir, level);
        if (exists(top + QStringLiteral("/CMakeCache.txt"))) {
            const QString rule = top + QStringLiteral("/packaging/linux/") + RuleName;
            return exists(rule) ? rule : QString();
        }
        if (top == QLatin1String("/"))
            break;
    }
    return {};
}

} // namespace

QStringList udevRuleFolders()
{
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/usr/local/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d")};
}

RuleSetup findRule(const QString& programPath, const FileExists& exists)
{
    RuleSetup setup;
    for (const QString& folder : udevRuleFolders()) {
        if (exists(folder + u'/' + RuleName)) {
            setup.inEffect = folder + u'/' + RuleName;
            break;
        }
    }
    setup.beside = besideTheProgram(programPath, exists);
    return setup;
}

QString accessText(const RuleSetup& setup)
{
    if (!setup.inEffect.isEmpty())
        return Seat.arg(setup.inEffect) +
               QStringLiteral(" It is installed; at the seat, unplug the instrument and plug it in again, "
                              "or log out and log in again.");
    if (!setup.beside.isEmpty())
        return Seat.arg(RuleName) +
               QStringLiteral(" It came with this program but is not in a folder that udev reads:\n\n") +
               installCommands(setup.beside);
    return Seat.arg(RuleName) +
           QStringLiteral(" The Debian package installs it; from the source folder, once built:\n\n") +
           installCommands(QStringLiteral("build/packaging/linux/") + RuleName);
}

} // namespace lydrano::link::UdevAccess
