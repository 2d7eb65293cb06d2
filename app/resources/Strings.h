#pragma once
// The string table of the main window: the texts a translation would change,
// kept apart from the handlers that show them. The five default address lines
// of the "QVT" button have their home in address/DefaultLines.h, next to the
// line logic and its tests.
//
//   Lydrano->setWindowTitle(lydrano::windows::Strings::load(lydrano::windows::Strings::Id::Title) + "    " + SelectedDevice);

#include <QString>

namespace lydrano::windows::Strings {

enum class Id {
    Title,       // "Tormel7_K41/USB_ZENOliteAdress V1.02", the window title before the device name
    ReadAddress, // status text while a read runs
    SendAddress, // status text while a write runs
    StartLine1,  // the five lines the edits show at start ("QVT" has lines of its own)
    StartLine2,
    StartLine3,  // 25 characters, one more than can be typed
    StartLine4,
    StartLine5,
};

// The text of an entry, exactly as it stands in the table.
QString load(Id id);

} // namespace lydrano::windows::Strings
