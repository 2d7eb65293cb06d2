/*
 * Builds the results in memory and returns them; printing is left to the caller. The text forms
 * pass names, nodes and address lines through TerminalText, because a tab or line break inside one
 * would break the layout, while the JSON forms hand over the raw strings and leave the escaping to
 * Qt. An empty vector gives an empty string as list text and an object with an empty array as
 * JSON.
 */
#include "tools/lydrano-address/CliReports.h"

#include "address/HeaderLines.h"
#include "tools/lydrano-address/InstrumentChoice.h"
#include "tools/lydrano-address/TerminalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lydrano::address_tool::CliReports {

QString markName(const address::AddressBlock::Decoded& decoded)
{
    if (decoded.right)
        return QStringLiteral("right");
    return decoded.center ? QStringLiteral("center") : QStringLiteral("none");
}

QString listText(const std::vector<InstrumentEntry>& instruments)
{
    QString out;
    for (const InstrumentEntry& i : instruments) {
        const QString access = i.accessible ? QStringLiteral("ok") : QStringLiteral("no access");
        out += address_tool::TerminalText::escaped(i.name) + u'\t' + address_tool::TerminalText::escaped(i.node) + u'\t' + address_tool::InstrumentChoice::usbId(i)
            + u'\t' + access + u'\n';
    }
    return out;
}

QByteArray listJson(const std::vector<InstrumentEntry>& instruments)
{
    QJsonArray array;
    for (const InstrumentEntry& i : instruments) {
        // QJsonObject keeps its keys sorted, so the order written here is not the order in the
        // output.
        QJsonObject o{{"name", i.name}, {"serial", i.serial}, {"node", i.node},
                      {"vid_pid", address_tool::InstrumentChoice::usbId(i)}, {"accessible", i.accessible}};
        if (!i.accessible)
            o.insert(QStringLiteral("fix"), i.accessFix);
        array.append(o);
    }
    return QJsonDocument(QJsonObject{{"instruments", array}}).toJson(QJsonDocument::Indented);
}

QString readText(const InstrumentEntry& instrument, const address::AddressBlock::Decoded& decoded)
{
    // Both values go in by one arg() call, so a '%2' inside the name stays text and is not
    // replaced by the mark.
    QString out = QStringLiteral("instrument: %1\nmark: %2\n").arg(address_tool::TerminalText::escaped(instrument.name), markName(decoded));
    const QStringList lines = address::HeaderLines::toText(decoded.lines);
    // The number goes in first and the stored text last, so a '%1' in an address line is not taken
    // for a place to fill. The line at n = 0 is printed as 1.
    for (qsizetype n = 0; n < lines.size(); ++n)
        out += QStringLiteral("%1: %2\n").arg(n + 1).arg(address_tool::TerminalText::escaped(lines[n]));
    return out;
}

QByteArray readJson(const InstrumentEntry& instrument, const address::AddressBlock::Decoded& decoded)
{
    const QJsonObject o{{"instrument", instrument.name},
                        {"node", instrument.node},
                        {"mark", markName(decoded)},
                        {"lines", QJsonArray::fromStringList(address::HeaderLines::toText(decoded.lines))}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The message is not part of the line: CliRunner prints it on standard error. The result goes in
// unescaped, as it is one of a few fixed words.
QString writeLine(const WriteReport& r)
{
    return address_tool::TerminalText::escaped(r.instrument.name) + u'\t' + address_tool::TerminalText::escaped(r.instrument.node) + u'\t' + r.result
        + u'\n';
}

QByteArray writeJson(const std::vector<WriteReport>& reports)
{
    QJsonArray array;
    for (const WriteReport& r : reports) {
        QJsonObject o{{"instrument", r.instrument.name},
                      {"node", r.instrument.node},
                      {"vid_pid", address_tool::InstrumentChoice::usbId(r.instrument)},
                      {"result", r.result},
                      {"status", code(r.status)}};
        if (r.status != ExitStatus::Ok)
            o.insert(QStringLiteral("message"), r.message);
        array.append(o);
    }
    return QJsonDocument(QJsonObject{{"results", array}}).toJson(QJsonDocument::Indented);
}

} // namespace lydrano::address_tool::CliReports
