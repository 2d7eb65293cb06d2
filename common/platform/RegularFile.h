#pragma once
// Reading a small file whole without trusting what its path names: only a
// regular file is read, and only its first bytes up to a limit, so that a
// device (/dev/zero), a FIFO or a folder can neither fill the memory nor
// block the caller.
//
// One implementation per platform, chosen by CMake:
//   RegularFile_posix.cpp  open with O_NONBLOCK (a FIFO without a writer
//                          cannot block the open), fstat of what was
//                          opened, then read
//   RegularFile_other.cpp  QFileInfo, then QFile (plain Qt)

#include <QByteArray>
#include <QString>

#include <variant>

namespace lydrano::common {

// The first `limit` bytes of the regular file at `path` (the whole file when
// it is shorter), or the reason it cannot be read: "not a regular file", or
// the system's text ("No such file or directory"). A caller that must know
// whether more was there asks for one byte more than it takes.
std::variant<QByteArray, QString> readRegularFile(const QString& path, qsizetype limit);

} // namespace lydrano::common