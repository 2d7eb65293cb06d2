/*
 * Converts between bytes and text through one 32-entry table that serves both directions. Decoding
 * indexes the table and encoding searches it, so the two cannot disagree. Encoding and the
 * representable checks share encodeCodePoint, so '?' replaces exactly the characters those checks
 * reject.
 */
#include "common/Ansi1252.h"


#include <array>
#include <optional>

namespace lydrano::common::Ansi1252 {
namespace {

// Bytes 80 to 9F. Every other byte is the code point of the same value
// (ISO 8859-1). The undefined bytes 81 8D 8F 90 9D keep their own value.
constexpr std::array<char16_t, 32> High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char16_t decodeByte(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : char16_t(byte);
}

std::optional<unsigned char> encodeCodePoint(char32_t cp)
{
    // U+0080 to U+009F must go to the table search: U+0080 is not in it and gives nullopt, while
    // U+0081 is found at index 1 and gives byte 81.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (size_t i = 0; i < High.size(); ++i) {
        if (High[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

template <class F>
void forEachCodePoint(QStringView text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A pair counts once: D83D DE00 is passed on as U+1F600 and encodes to one '?', not two.
        // The bounds test guards a high surrogate that ends the text.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            f(char32_t(c.unicode()));
        }
    }
}

} // namespace

QString toUnicode(std::string_view bytes)
{
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < bytes.size(); ++i)
        out[static_cast<qsizetype>(i)] = QChar(decodeByte(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::string fromUnicode(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    forEachCodePoint(text, [&](char32_t cp) {
        out.push_back(static_cast<char>(encodeCodePoint(cp).value_or('?')));
    });
    return out;
}

bool representable(char32_t codePoint)
{
    return encodeCodePoint(codePoint).has_value();
}

bool representable(QStringView text)
{
    bool all = true;
    // Empty text leaves this true; after the first miss the walk continues without further
    // lookups.
    forEachCodePoint(text, [&](char32_t cp) { all = all && representable(cp); });
    return all;
}

} // namespace lydrano::common::Ansi1252
