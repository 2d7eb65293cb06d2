#pragma once
// The pictures compiled into the program (resources/pictures), by file name.
//
//   ... Pictures::load("logo.png") ...

#include <QPixmap>

namespace Pictures {

// ":/pictures/<name>", read as PNG; a null pixmap when there is no such picture.
QPixmap load(const char* name);

} // namespace Pictures
