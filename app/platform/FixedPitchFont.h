#pragma once
// The families that stand for the layout's fixed-pitch face (Fixedsys, the
// address edits' face: their alignment is made with blanks), the first one
// installed serving. One implementation per platform, chosen by CMake:
//   FixedPitchFont_windows.cpp  Windows: Fixedsys itself, Courier New after it
//   FixedPitchFont_other.cpp    elsewhere: fontconfig's "monospace" alias

#include <QStringList>

namespace lydrano::windows {

QStringList fixedPitchFamilies();

} // namespace lydrano::windows
