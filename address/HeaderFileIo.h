#pragma once
// Header files on disk and on the tool's standard input: the window's Open
// and Save and lydrano-address's --file and --output go through here, so
// that both read under the same bound and save the same way.
//
// Reading takes a regular file only (lydrano::common::readRegularFile) and at most
// MaxBytes of it: a device such as /dev/zero or an endless pipe cannot fill
// the memory, and a FIFO without a writer cannot block.
//
// Saving writes a temporary file beside the old one and puts it in the old
// one's place only when all of it is on disk: a full disk or a size limit
// leaves an existing file with its bytes.

#include "address/HeaderFile.h"

#include <QIODevice>

#include <optional>

namespace lydrano::address::HeaderFileIo {

// The most bytes a header file may hold. The longest file parse accepts is
// 373 bytes: a byte order mark (3), and five lines of 24 characters of at
// most 3 UTF-8 bytes each (the euro sign and the other characters that
// Windows-1252 adds to Latin-1 take 3), each ended by CRLF. 4 KiB is well
// above that, so the bound refuses no file that would open, and small
// enough to hold in memory whatever the path names.
inline constexpr qsizetype MaxBytes = 4096;

// The content of the header file at `path`, or the message that says why
// not: "cannot read PATH: REASON", with the reason "not a regular file"
// (a device, a FIFO, a folder), "longer than a header can be" (more than
// MaxBytes), or the system's.
std::variant<QByteArray, QString> read(const QString& path);

// The same from a stream whose reads wait for data, so that a read of none
// is its end (the tool's standard input as a QFile), named `name` in the
// message; at most MaxBytes + 1 bytes are taken from it.
std::variant<QByteArray, QString> read(QIODevice& in, const QString& name);

struct SaveRefusal {
    bool lineRefused = false; // a line the file cannot hold (lydrano::address::HeaderFile::fileFor); else the write failed
    QString message;          // "PATH not saved: line 3, column 25: ..." or "cannot write PATH: REASON"
};

// Saves up to five texts as the window's edits hold them into `path`; on a
// refusal or a failure nothing at `path` has changed.
std::optional<SaveRefusal> save(const QString& path, const QStringList& texts);

} // namespace lydrano::address::HeaderFileIo
