#pragma once
// The five lines of a header as the user gives them (a header file or the
// command line), checked and turned into the Windows-1252 bytes the
// instrument stores.
//
// A line is accepted when it has at most 24 characters, every character is in
// Windows-1252, and none is a control character other than tab: a zero byte
// would end the line on the instrument, 1E and 1F at its start would read
// back as alignment marks, and a stray CR is invisible in an editor.
//
// A longer line is refused rather than cut to 24 as the window's edit fields
// do: in the window the user sees the cut text before writing it; a workshop
// writing one file into many instruments would only find the lost letters on
// the printouts.

#include "address/AddressLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct LineError {
    int line = 0;   // 1 to 6
    int column = 0; // 1-based character position; 0 when the whole line is meant
    QString reason;

    // "line 3, column 7: ..." or "line 6: ..."
    QString text() const;
    bool operator==(const LineError&) const = default;
};

namespace lydrano::address::HeaderLines {

// The check of line number `line`, 1 to 5; nullopt when accepted.
std::optional<LineError> check(int line, QStringView text);

// Up to five lines, line 1 first, missing lines empty; the first error of
// the first refused line, or line 6 when there are more than five.
std::variant<AddrLineTexts, LineError> toBytes(const QStringList& lines);

// The stored bytes back as text.
QStringList toText(const AddrLineTexts& lines);

} // namespace lydrano::address::HeaderLines
