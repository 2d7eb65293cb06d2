#include "common/platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace lydrano::common {

// Plain Qt: the type is judged on the path before the open, which is the
// best these classes offer; a missing file is left to the open, whose text
// says so.
std::variant<QByteArray, QString> readRegularFile(const QString& path, qsizetype limit)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();

    // A regular file reads short only at its end.
    const QByteArray content = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return content;
}

} // namespace lydrano::common