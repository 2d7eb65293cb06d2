#pragma once
// A header file: the five address lines as a text file, so that one header
// can be kept, edited and written into many instruments.
//
//   "Q V T GmbH\nLindenweg 27\n31608 Tannwiesen\n\nwww.qvt.de\n"
//
// Reading: UTF-8; lines end with LF or CRLF, the last one may lack it; a
// UTF-8 byte order mark at the start is skipped (Windows editors write one);
// fewer than five lines leave the rest empty (an empty file is five empty
// lines); a sixth line, even an empty one, is an error. Each line is checked
// as lydrano::address::HeaderLines::check says, and bytes that are not UTF-8 are an error at
// their column.
//
// Writing: exactly five lines, each ended by LF, UTF-8, no byte order mark.
//
// Reading and writing the file itself: HeaderFileIo.

#include "address/HeaderLines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <variant>

namespace lydrano::address::HeaderFile {

std::variant<AddrLineTexts, LineError> parse(QByteArrayView content);

QByteArray serialize(const AddrLineTexts& lines);

// The file for up to five texts as the window's edits hold them (missing
// ones empty), or the first line it cannot hold, refused as
// lydrano::address::HeaderLines::toBytes refuses, which is the check parse makes: a line
// break would make two lines of one, a longer line or another control
// character a file that no longer opens.
std::variant<QByteArray, LineError> fileFor(const QStringList& texts);

} // namespace lydrano::address::HeaderFile
