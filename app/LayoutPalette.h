#pragma once
// The colours of the main window's layout, whatever the desktop's theme: the
// window and its buttons in button-face grey, white edits and list, black
// text. A dark desktop theme would otherwise give the labels on the white
// panel its light text colour and turn the edits and buttons light on dark.
// The colours are the classic desktop's system colours, made here and not
// asked of the style or the platform theme, both of which follow the theme.

#include <QPalette>

namespace lydrano::windows {

QPalette layoutPalette();

} // namespace lydrano::windows
