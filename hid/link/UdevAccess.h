#pragma once
// Linux: where the instruments' udev rule stands on this machine, and the
// access text that fits it. The text says what to do for the way the program
// came here: installed with its rule in a folder udev reads (nothing to
// install: replug, or log in again at the desktop), installed or built with
// its rule elsewhere (the commands that copy that file), or neither (the
// README's commands from the source folder). Pure functions over a test of
// file existence, so that each way is a row of a test table.

#include <QString>
#include <QStringList>

#include <functional>

namespace lydrano::link::UdevAccess {

// The rule's file name, the same in every folder.
inline const QString RuleName = QStringLiteral("60-lydrano-instruments.rules");

// The folders udev reads rules from, highest priority first (udev(7)):
// the administrator's, the runtime one, then the system ones (/lib is
// /usr/lib where /usr is merged).
QStringList udevRuleFolders();

struct RuleSetup {
    // The rule in one of udev's folders (the first found), or empty.
    QString inEffect;
    // The copy that came with the program: PREFIX/lib/udev/rules.d for a
    // program in PREFIX/bin, the build's packaging/linux for one in a build
    // tree; empty when there is none.
    QString beside;
};

using FileExists = std::function<bool(const QString& path)>;

// Where the rule stands for the program at programPath (absolute, as
// /proc/self/exe gives it).
RuleSetup findRule(const QString& programPath, const FileExists& exists);

// The steps that give this user access to the instruments, for setup.
QString accessText(const RuleSetup& setup);

} // namespace lydrano::link::UdevAccess
