#pragma once
// The time shown in the date label when a response arrives: the user's long
// time format without its time zone. On Linux the long format carries the
// zone ("14:03:07 UTC", "2:03:07 PM CEST"), which the narrow right-aligned
// label would cut off at the front; the zone says nothing the user needs.

#include <QString>

class QLocale;
class QTime;

namespace lydrano::windows::TimeText {

// A QLocale time format without its zone fields (runs of 't') and the blanks,
// brackets or commas that only stood beside them; quoted text stays:
//   "HH:mm:ss t" -> "HH:mm:ss"    "h:mm:ss AP t" -> "h:mm:ss AP"
//   "t HH:mm:ss" -> "HH:mm:ss"    "H:mm:ss (t)"  -> "H:mm:ss"
//   "HH 'h' mm t" -> "HH 'h' mm"  "HH:mm:ss"     -> "HH:mm:ss"
QString withoutZone(const QString& format);

// time in locale's long format, without the zone.
QString longTime(const QLocale& locale, const QTime& time);

} // namespace lydrano::windows::TimeText
