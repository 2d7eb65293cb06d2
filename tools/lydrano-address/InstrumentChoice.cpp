/*
 * Filters the list of connected instruments by what the user typed, one test after another over
 * the whole list, and returns at the first test that leaves anything. Several matches are all
 * handed back as copies, since choosing between them is the caller's part.
 */
#include "tools/lydrano-address/InstrumentChoice.h"
#include "tools/lydrano-address/TerminalText.h"

#include <QRegularExpression>

#include <functional>
#include <optional>

namespace lydrano::address_tool::InstrumentChoice {
namespace {

std::optional<std::pair<uint16_t, uint16_t>> parseUsbId(const QString& text)
{
    // Four digits on each side keep both numbers within 16 bits, so the casts below lose nothing:
    // "152a:83F1" gives 0x152a and 0x83f1.
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{uint16_t(m.captured(1).toUInt(nullptr, 16)), uint16_t(m.captured(2).toUInt(nullptr, 16))};
}

std::vector<InstrumentEntry> those(const std::vector<InstrumentEntry>& present,
                                   const std::function<bool(const InstrumentEntry&)>& picks)
{
    std::vector<InstrumentEntry> out;
    for (const InstrumentEntry& i : present) {
        if (picks(i))
            out.push_back(i);
    }
    return out;
}

} // namespace

QString usbId(uint16_t vendorId, uint16_t productId)
{
    // Zeros fill each ID to four digits, so 0x5a and 1 give "005a:0001", which parseUsbId() reads
    // back.
    return QStringLiteral("%1:%2").arg(vendorId, 4, 16, QChar(u'0')).arg(productId, 4, 16, QChar(u'0'));
}

std::vector<InstrumentEntry> matching(const std::vector<InstrumentEntry>& present, const QString& selector)
{
    // Each name contains the empty string, so the last test would otherwise pick every instrument.
    if (selector.isEmpty())
        return {};
    // As the instrument gives it, or as the text output writes it: a Windows
    // node copied from `list` carries every backslash doubled.
    const auto same = [&](const QString& s) { return s == selector || TerminalText::escaped(s) == selector; };
    std::vector<InstrumentEntry> found = those(present, [&](const InstrumentEntry& i) {
        return same(i.name) || (!i.serial.isEmpty() && same(i.serial)) || same(i.node);
    });
    if (!found.empty())
        return found;
    // IDs that no instrument has fall through to the name test.
    if (const auto ids = parseUsbId(selector)) {
        found = those(present, [&](const InstrumentEntry& i) {
            return i.vendorId == ids->first && i.productId == ids->second;
        });
        if (!found.empty())
            return found;
    }
    return those(present, [&](const InstrumentEntry& i) { return i.name.contains(selector, Qt::CaseInsensitive); });
}

} // namespace lydrano::address_tool::InstrumentChoice
