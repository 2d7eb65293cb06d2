#include "address/HeaderFileIo.h"

#include "common/platform/RegularFile.h"

#include <QSaveFile>

#include <cerrno>

namespace lydrano::address::HeaderFileIo {
namespace {

QString cannotRead(const QString& name, const QString& reason)
{
    return QStringLiteral("cannot read %1: %2").arg(name, reason);
}

// Content taken with one byte more than the bound, so that a longer file
// shows as such; the caller's message or the content.
std::variant<QByteArray, QString> bounded(const QString& name, QByteArray content)
{
    if (content.size() > MaxBytes)
        return cannotRead(name, QStringLiteral("longer than a header can be"));
    return content;
}

// Why the last write of `file` failed. Qt 6.4 reports a write that fails
// after a part of it went out (under a size limit the first bytes fit) as
// "Unknown error"; errno, cleared before the write, still holds the
// system's reason then. Where the file layer does not set errno (Windows),
// Qt's text stands.
QString writeFailure(const QFileDevice& file, int error)
{
    return error != 0 ? qt_error_string(error) : file.errorString();
}

// The whole content at `path`, or the reason it is not there: QSaveFile
// writes into a temporary file and renames it over `path` on commit.
// QSaveFile buffers, so write() succeeds into memory; and commit() in
// Qt 6.4 renames even when the flush inside it failed, which puts a short
// file in the old one's place. Flushing first sees a full disk or a size
// limit while the old file is untouched.
std::optional<QString> writeWhole(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    errno = 0;
    if (file.write(content) != content.size() || !file.flush()) {
        const QString reason = writeFailure(file, errno);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// A read of -1 from a stream is its end as well as an error (a closed pipe
// answers so); a file device, such as the QFile on standard input, tells
// the two apart.
bool readFailed(const QIODevice& in)
{
    const auto* file = qobject_cast<const QFileDevice*>(&in);
    return file && file->error() != QFileDevice::NoError;
}

} // namespace

std::variant<QByteArray, QString> read(const QString& path)
{
    auto content = common::readRegularFile(path, MaxBytes + 1);
    if (const auto* reason = std::get_if<QString>(&content))
        return cannotRead(path, *reason);
    return bounded(path, std::get<QByteArray>(std::move(content)));
}

std::variant<QByteArray, QString> read(QIODevice& in, const QString& name)
{
    QByteArray content(MaxBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const qint64 n = in.read(content.data() + got, content.size() - got);
        if (n < 0 && readFailed(in))
            return cannotRead(name, in.errorString());
        if (n <= 0)
            break;
        got += qsizetype(n);
    }
    content.truncate(got);
    return bounded(name, std::move(content));
}

std::optional<SaveRefusal> save(const QString& path, const QStringList& texts)
{
    const auto file = address::HeaderFile::fileFor(texts);
    if (const auto* error = std::get_if<LineError>(&file))
        return SaveRefusal{true, QStringLiteral("%1 not saved: %2").arg(path, error->text())};
    if (const auto reason = writeWhole(path, std::get<QByteArray>(file)))
        return SaveRefusal{false, QStringLiteral("cannot write %1: %2").arg(path, *reason)};
    return std::nullopt;
}

} // namespace lydrano::address::HeaderFileIo
