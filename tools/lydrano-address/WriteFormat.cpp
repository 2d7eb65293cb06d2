#include "tools/lydrano-address/WriteFormat.h"

namespace WriteFormat {
namespace {

QString ruleName(Alignment::Kind kind)
{
    switch (kind) {
    case Alignment::Kind::Indented: return QStringLiteral("indented");
    case Alignment::Kind::Center: return QStringLiteral("center");
    case Alignment::Kind::Right: return QStringLiteral("right");
    case Alignment::Kind::Left: break;
    }
    return QStringLiteral("left");
}

} // namespace

std::variant<AddrLineTexts, std::vector<LineError>> align(const AddrLineTexts& lines, Align kind)
{
    if (!kind)
        return lines;
    const std::vector<int> refused = Alignment::refusedLines(*kind, lines);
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
    const AddrLineSet aligned = Alignment::alignLines(*kind, Alignment::takeLines(lines));
    AddrLineTexts out;
    for (int i = 0; i < AddrLineCount; ++i)
        out[size_t(i)] = aligned[size_t(i)].str();
    return out;
}

WritePayload payload(const AddrLineTexts& aligned, Align kind, const QString& displayName)
{
    const AddressBlock::Mark mark = AddressBlock::writeMark(displayName, kind == Alignment::Kind::Right,
                                                            kind == Alignment::Kind::Center);
    return AddressBlock::encode(AddressBlock::writeLines(aligned, mark));
}

} // namespace WriteFormat
