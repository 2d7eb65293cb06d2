/*
 * Checks header lines and converts them between text and Windows-1252 bytes. toBytes runs check on
 * a line before converting it and gives up at the first error, so a caller gets five lines or one
 * LineError. toText is the way back and checks nothing.
 */
#include "address/HeaderLines.h"

#include "common/Ansi1252.h"

QString LineError::text() const
{
    if (column > 0)
        return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(reason);
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

namespace lydrano::address::HeaderLines {

std::optional<LineError> check(int line, QStringView text)
{
    int column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Columns count characters, not UTF-16 units: a surrogate pair moves i by two but column
        // by one.
        ++column;
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QString u = QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper();
        if (cp < 0x20 && cp != '\t')
            return LineError{line, column, QStringLiteral("control character %1").arg(u)};
        if (!common::Ansi1252::representable(cp))
            return LineError{line, column, QStringLiteral("%1 is not in the Windows-1252 code page").arg(u)};
    }
    // Length is tested after the loop, so an unacceptable character at column 27 is reported ahead
    // of the excess length, which is placed at column 25.
    if (column > AddrLineCapacity)
        return LineError{line, AddrLineCapacity + 1,
                         QStringLiteral("%1 characters, a line holds at most %2").arg(column).arg(AddrLineCapacity)};
    return std::nullopt;
}

std::variant<AddrLineTexts, LineError> toBytes(const QStringList& lines)
{
    // Column 0 makes text() name the line alone.
    if (lines.size() > AddrLineCount)
        return LineError{AddrLineCount + 1, 0, QStringLiteral("a header has five lines")};
    AddrLineTexts bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto error = check(int(i) + 1, lines[i]))
            return *error;
        bytes[size_t(i)] = common::Ansi1252::fromUnicode(lines[i]);
    }
    return bytes;
}

QStringList toText(const AddrLineTexts& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text.append(common::Ansi1252::toUnicode(line));
    return text;
}

} // namespace lydrano::address::HeaderLines
