#pragma once
// The texts of --help and --version. The man page (lydrano-address.1) says
// the same at more length; the two list the same exit statuses.

#include "tools/lydrano-address/ExitStatus.h"

#include <QString>

#include <array>

namespace CliUsage {

struct StatusText {
    ExitStatus status;
    const char* meaning;
};

// Every exit status with its meaning, in ascending order.
extern const std::array<StatusText, 10> ExitStatuses;

QString helpText();
QString versionText();

} // namespace CliUsage
