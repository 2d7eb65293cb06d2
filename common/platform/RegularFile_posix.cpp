#include "common/platform/RegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lydrano::common {

// The type is judged on the file that was opened, not on the path, so that
// nothing can be swapped in between. O_NONBLOCK lets the open of a FIFO
// return at once instead of waiting for a writer; it changes nothing for a
// regular file, whose reads never wait.
std::variant<QByteArray, QString> readRegularFile(const QString& path, qsizetype limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return qt_error_string(errno);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");

    QByteArray content(limit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, content.data() + got, size_t(limit - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return qt_error_string(errno);
        if (n == 0)
            break;
        got += n;
    }
    content.truncate(got);
    return content;
}

} // namespace lydrano::common