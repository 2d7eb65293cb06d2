/*
 * Makes the bytes of a write in two steps: the lines are aligned or refused once, whatever the
 * instrument, then packed for each display name. Both steps need the same alignment kind, because
 * the second decides from it, not from the text, which flags the mark depends on.
 */
#include "tools/lydrano-address/WriteFormat.h"

namespace lydrano::address_tool::WriteFormat {
namespace {

QString ruleName(address::Alignment::Kind kind)
{
    switch (kind) {
    case address::Alignment::Kind::Indented: return QStringLiteral("indented");
    case address::Alignment::Kind::Center: return QStringLiteral("center");
    case address::Alignment::Kind::Right: return QStringLiteral("right");
    // Left shares the final return, and with no default a compiler that checks enum switches can
    // point out a kind added later.
    case address::Alignment::Kind::Left: break;
    }
    return QStringLiteral("left");
}

} // namespace

std::variant<AddrLineTexts, std::vector<LineError>> align(const AddrLineTexts& lines, Align kind)
{
    if (!kind)
        return lines;
    const std::vector<int> refused = address::Alignment::refusedLines(*kind, lines);
    if (!refused.empty()) {
        std::vector<LineError> errors;
        for (int line : refused) {
            errors.push_back({line, 0, QStringLiteral("%1 characters, --align %2 allows at most %3")
                                           .arg(lines[size_t(line - 1)].size())
                                           .arg(ruleName(*kind))
                                           .arg(AddrLineCapacity - 1)});
        }
        return errors;
    }
    const AddrLineSet aligned = address::Alignment::alignLines(*kind, address::Alignment::takeLines(lines));
    AddrLineTexts out;
    for (int i = 0; i < AddrLineCount; ++i)
        out[size_t(i)] = aligned[size_t(i)].str();
    return out;
}

WritePayload payload(const AddrLineTexts& aligned, Align kind, const QString& displayName)
{
    // An empty kind equals no alignment, so without --align both flags are false, as for left and
    // indented.
    const address::AddressBlock::Mark mark = address::AddressBlock::writeMark(displayName, kind == address::Alignment::Kind::Right,
                                                            kind == address::Alignment::Kind::Center);
    return address::AddressBlock::encode(address::AddressBlock::writeLines(aligned, mark));
}

} // namespace lydrano::address_tool::WriteFormat
