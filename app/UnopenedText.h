#pragma once
// What the main window says, in place of "No connected device found!", when
// supported instruments are connected but none could be opened: which ones,
// that this user may not open them, and what gives access.
//
//   {"Tormel7 (Serial=0042)", AccessDenied} ->
//     Tormel7 (Serial=0042) is connected, but this user may not open it.
//     <accessFixText()>
//   {"ZENOlite", Other} ->
//     ZENOlite is connected, but could not be opened.

#include "hid/link/AccessFix.h"
#include "hid/HIDReader.h"

#include <QList>
#include <QString>

namespace lydrano::windows {

// The whole text of the box; instruments is not empty.
QString unopenedInstrumentsText(const QList<HIDReader::UnopenedInstrument>& instruments);

} // namespace lydrano::windows
