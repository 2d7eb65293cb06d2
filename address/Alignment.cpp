/*
 * Aligns address lines by replacing their leading blanks. The full texts are tested with
 * refusedLines, cut by takeLines and then padded by alignLines; refusal words the message for a
 * refused line. alignLine does no refusing itself, so the test has to come first.
 */
#include "address/Alignment.h"

namespace lydrano::address::Alignment {

std::string StripLeadingBlanks(std::string_view line)
{
    const size_t first = line.find_first_not_of(' ');
    // A line of blanks alone gives npos, and substr would throw on that, so it becomes empty here.
    return first == std::string_view::npos ? std::string() : std::string(line.substr(first));
}

AddrLineSet takeLines(const Lines& texts)
{
    AddrLineSet taken;
    for (int i = 0; i < AddrLineCount; ++i)
        taken[i] = texts[i]; // AddrLine keeps the first 24 characters
    return taken;
}

bool refuses(Kind kind, std::string_view text)
{
    // The result needs room for at least one blank (Indented) or must stay
    // within 23 so that Center can be applied again (Center, Right).
    return kind != Kind::Left && text.size() >= size_t(AddrLineCapacity);
}

std::vector<int> refusedLines(Kind kind, const Lines& texts)
{
    std::vector<int> refused;
    for (int i = 0; i < AddrLineCount; ++i) {
        if (refuses(kind, texts[i]))
            refused.push_back(i + 1);
    }
    return refused;
}

std::string alignLine(Kind kind, std::string_view line)
{
    std::string s = StripLeadingBlanks(line);
    const size_t width = AddrLineCapacity;
    // The cap keeps the unsigned width - length from wrapping round for a longer line; such a line
    // gets no blanks.
    const size_t length = s.size() < width ? s.size() : width;
    switch (kind) {
    case Kind::Left:
        return s;
    case Kind::Indented:
        return ' ' + s;
    case Kind::Center:
        // An odd remainder leaves the smaller half on the left: 20 characters get 2 blanks, 23 get
        // none. An empty line becomes 12 blanks.
        return std::string((width - length) / 2, ' ') + s;
    case Kind::Right:
        // The result fills all 24 columns, even for an empty line, so refuses turns down a further
        // Indented, Center or Right until Left has removed the blanks.
        return std::string(width - length, ' ') + s;
    }
    return s;
}

AddrLineSet alignLines(Kind kind, const AddrLineSet& taken)
{
    AddrLineSet aligned;
    for (int i = 0; i < AddrLineCount; ++i)
        aligned[i] = alignLine(kind, taken[i].str());
    return aligned;
}

Refusal refusal(Kind kind, int line)
{
    const QString n = QString::number(line);
    switch (kind) {
    case Kind::Indented:
        return {QStringLiteral("Zeile %1 zu lang !").arg(n), QStringLiteral("Error"), false};
    case Kind::Center:
        return {QStringLiteral("Die Adresszeile %1 hat 24 Zeichen!\r\n\r\nZentriert sind nur 23 erlaubt!").arg(n),
                QStringLiteral("Warnung"), true};
    case Kind::Right:
        return {QStringLiteral("Die Adresszeile %1 hat 24 Zeichen!\r\n\r\nRechtsbündig sind nur 23 erlaubt!").arg(n),
                QStringLiteral("Warnung"), true};
    case Kind::Left:
        break;
    }
    return {};
}

} // namespace lydrano::address::Alignment
