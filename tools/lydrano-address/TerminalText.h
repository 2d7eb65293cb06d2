#pragma once
// Text from outside the tool (an instrument's name and node, the lines it
// stores, a --device value) as the text output shows it: every control
// character is written as an escape, so that a stored "ESC [ 2 J" cannot
// clear the terminal and "ESC ] 0 ; ... BEL" cannot set its title.
//
//   "Q V T" ESC "[2J"        ->  Q V T\e[2J
//   "a" TAB "b"              ->  a\tb
//   "C:\dir"                 ->  C:\\dir      (a backslash is always doubled)
//   "x" U+009B "31m"         ->  x\x9b31m     (C1 CSI)
//   "Grüße €"                ->  Grüße €      (unchanged)
//
// The escapes: \\ for a backslash; \t, \n, \r and \e for tab, line feed,
// carriage return and escape; \xHH, two lower-case hexadecimal digits of
// the code point, for every other control character: U+0000 to U+001F,
// U+007F, and the C1 controls U+0080 to U+009F, which terminals may take as
// commands too (U+009B is a one-character CSI). In a header line the C1
// characters are the five bytes Windows-1252 leaves undefined (81 8D 8F 90
// 9D), which convert to the code points of their own value: \x81 there is
// the byte 81 as stored. Every other character passes unchanged.
//
// The JSON output needs none of this: JSON writes control characters as
// \u escapes itself.

#include <QString>

namespace lydrano::address_tool::TerminalText {

QString escaped(QStringView text);

} // namespace lydrano::address_tool::TerminalText
