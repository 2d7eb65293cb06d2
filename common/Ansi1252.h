#pragma once
// Windows-1252, the ANSI code page of the Western European PCs the
// instruments are used with. The instrument stores the address lines as these
// bytes, so the program converts with its own table on every platform: a
// header written on one PC reads back the same on another.
//
//   bytes  41 E4 80 9F 81      ->  "A" U+00E4 U+20AC U+0178 U+0081
//   "Grüße €"                  ->  47 72 FC DF 65 20 80
//   "Ω ok"                     ->  3F 20 6F 6B   (Ω is not in the code page)
//
// The five bytes that Windows-1252 leaves undefined (81 8D 8F 90 9D) map to
// U+0081, U+008D, U+008F, U+0090, U+009D and back, as Windows does, so every
// byte string survives a round trip.

#include <QString>

#include <string>
#include <string_view>

namespace lydrano::common::Ansi1252 {

// One byte -> one character.
QString toUnicode(std::string_view bytes);

// One character (code point) -> one byte; a character the code page cannot
// hold becomes '?'. A lone surrogate or a code point outside the BMP counts
// as one character.
std::string fromUnicode(QStringView text);

// True when the code page holds this code point.
bool representable(char32_t codePoint);
// True when every character of the text is representable.
bool representable(QStringView text);

} // namespace lydrano::common::Ansi1252
