#pragma once
// The colours of the main window's layout, whatever the desktop's theme: a
// light window in the button-face grey, white edits and list, black text.
// A dark desktop theme would otherwise give the labels on the white panel
// its light text colour and turn the edits and buttons light on dark.
//
// The style's own standard (light) palette, with the text roles black in
// every colour group but Disabled, which keeps the style's greyed text.

#include <QPalette>

class QStyle;

QPalette layoutPalette(const QStyle& style);
