/*
 * Works through the process environment, so it must run before Qt first reads the variable.
 */
#include "app/platform/RegexJit.h"

#include <QByteArray>
#include <QtGlobal>

namespace lydrano::windows::RegexJit {

void configure()
{
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
}

} // namespace lydrano::windows::RegexJit
