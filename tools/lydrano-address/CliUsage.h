#pragma once
// The texts of --help, help COMMAND and --version. The man page
// (lydrano-address.1) says the same at more length; the two list the same
// options and exit statuses. A command's help lists the options that
// CliArguments takes for it, so that the two cannot drift apart.

#include "tools/lydrano-address/CliArguments.h"
#include "tools/lydrano-address/ExitStatus.h"

#include <QString>

#include <array>

namespace lydrano::address_tool::CliUsage {

struct StatusText {
    ExitStatus status;
    const char* meaning;
};

// Every exit status with its meaning, in ascending order.
extern const std::array<StatusText, 10> ExitStatuses;

QString helpText();
// The help of one command: its synopsis, what it does and its options.
QString helpText(address_tool::CliArguments::Command command);
QString versionText();

} // namespace lydrano::address_tool::CliUsage
