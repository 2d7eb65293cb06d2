#pragma once
// The pictures compiled into the program (resources/pictures), by file name.
//
//   ... lydrano::windows::Pictures::load("logo.png") ...

#include <QPixmap>

namespace lydrano::windows::Pictures {

// ":/pictures/<name>", read as PNG; a null pixmap when there is no such picture.
QPixmap load(const char* name);

} // namespace lydrano::windows::Pictures
