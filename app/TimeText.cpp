#include "app/TimeText.h"

#include <QLocale>
#include <QTime>

namespace lydrano::windows::TimeText {

namespace {

// Characters that may stand beside a zone field only for its sake.
bool besideZone(QChar c)
{
    return c.isSpace() || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u',';
}

} // namespace

QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    bool dropped = false;  // a zone field was dropped and nothing kept since
    bool spaced = false;   // a blank stood beside it
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            // What stood only for the zone before it goes with it.
            while (!out.isEmpty() && besideZone(out.back())) {
                spaced = spaced || out.back().isSpace();
                out.chop(1);
            }
            dropped = true;
            continue;
        }
        if (dropped && besideZone(c) && c != u'(' && c != u'[') {
            spaced = spaced || c.isSpace(); // a closing bracket or a blank that followed the zone
            continue;
        }
        if (dropped && spaced && !out.isEmpty())
            out += u' '; // the fields the zone stood between stay apart
        dropped = spaced = false;
        out += c;
    }
    return out.trimmed();
}

QString longTime(const QLocale& locale, const QTime& time)
{
    return locale.toString(time, withoutZone(locale.timeFormat(QLocale::LongFormat)));
}

} // namespace lydrano::windows::TimeText
