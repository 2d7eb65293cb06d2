/*
 * Turns a list of instruments that could not be opened into one message. Names are sorted by kind
 * of failure, each group that has names becomes a sentence, and the pieces are joined by blank
 * lines, so an empty group leaves no gap.
 */
#include "app/UnopenedText.h"

namespace lydrano::windows {

namespace {

using platform::OpenFailure;

// "A is connected, but ..." for one name, a list under "These instruments
// are connected, but ..." for several.
QString sentence(const QStringList& names, const QString& one, const QString& several)
{
    // Both values go into a single arg() call, which replaces in one pass: a name that itself
    // contains "%2" is shown unchanged.
    if (names.size() == 1)
        return QStringLiteral("%1 is connected, but %2.").arg(names.first(), one);
    return QStringLiteral("These instruments are connected, but %1:\n%2").arg(several, names.join(u'\n'));
}

} // namespace

QString unopenedInstrumentsText(const QList<HIDReader::UnopenedInstrument>& instruments)
{
    QStringList denied, failed;
    for (const HIDReader::UnopenedInstrument& instrument : instruments)
        (instrument.failure == OpenFailure::AccessDenied ? denied : failed) << instrument.name;

    QStringList parts;
    if (!denied.isEmpty()) {
        parts << sentence(denied, QStringLiteral("this user may not open it"),
                          QStringLiteral("this user may not open them"));
        // An empty text is not added, as join() would still put its blank lines around it.
        const QString fix = link::accessFixText();
        if (!fix.isEmpty())
            parts << fix;
    }
    if (!failed.isEmpty())
        parts << sentence(failed, QStringLiteral("could not be opened"), QStringLiteral("could not be opened"));
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace lydrano::windows
