/*
 * Converts between the bytes of a header file and the five stored lines. parse splits the content
 * and decodes it line by line, then leaves the character and length checks to
 * HeaderLines::toBytes. fileFor sends the edit texts through that same check before serialize
 * writes them.
 */
#include "address/HeaderFile.h"

#include <QStringDecoder>

namespace lydrano::address::HeaderFile {
namespace {

// The text of one line; the error names the column of the first byte that
// is not UTF-8.
std::variant<QString, LineError> decodeLine(int line, QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the line's end an error; otherwise the decoder would
    // hold it back, waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // The decoder puts U+FFFD where a sequence is broken; count characters up to it.
    const QStringView good = QStringView(text).left(text.indexOf(QChar::ReplacementCharacter));
    // Counting in UCS-4 makes a surrogate pair one column, as check does. Two good characters
    // before the broken byte give column 3.
    const int column = int(good.toUcs4().size()) + 1;
    return LineError{line, column, QStringLiteral("not UTF-8 text")};
}

} // namespace

std::variant<AddrLineTexts, LineError> parse(QByteArrayView content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    // The last LF ends a line and starts none: "a\n" is one line, "a\n\n" is two.
    if (content.endsWith('\n'))
        content.chop(1);

    QStringList lines;
    if (!content.isEmpty()) {
        for (qsizetype start = 0;;) {
            const qsizetype end = content.indexOf('\n', start);
            QByteArrayView bytes = content.sliced(start, (end < 0 ? content.size() : end) - start);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            auto text = decodeLine(int(lines.size()) + 1, bytes);
            if (auto* error = std::get_if<LineError>(&text))
                return *error;
            lines.append(std::get<QString>(text));
            // A sixth line is enough for toBytes to refuse the content, so the rest is not
            // decoded.
            if (end < 0 || lines.size() > AddrLineCount)
                break;
            start = end + 1;
        }
    }
    return address::HeaderLines::toBytes(lines);
}

QByteArray serialize(const AddrLineTexts& lines)
{
    QByteArray out;
    for (const QString& line : address::HeaderLines::toText(lines))
        out += line.toUtf8() + '\n';
    return out;
}

std::variant<QByteArray, LineError> fileFor(const QStringList& texts)
{
    const auto lines = address::HeaderLines::toBytes(texts);
    if (const auto* error = std::get_if<LineError>(&lines))
        return *error;
    return serialize(std::get<AddrLineTexts>(lines));
}

} // namespace lydrano::address::HeaderFile
