#include "tools/lydrano-address/TerminalText.h"

namespace lydrano::address_tool::TerminalText {

namespace {

// The escape of a character that has a name of its own; null when it has none.
const char* namedEscape(char16_t c)
{
    switch (c) {
    case u'\\': return "\\\\";
    case u'\t': return "\\t";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case 0x1B: return "\\e";
    default: return nullptr;
    }
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (const char* named = namedEscape(c))
            out += QLatin1String(named);
        else if (isControl(c))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

} // namespace lydrano::address_tool::TerminalText
