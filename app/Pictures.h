#pragma once
// The pictures compiled into the program (resources/pictures), by file name.
//
//   Pictures::Preload pictures;   // first thing in main, beside FontWarmUp
//   QApplication app(...);
//   ... Pictures::load("logo.png") ...

#include <QPixmap>

#include <memory>

namespace Pictures {

// Decodes every picture on a thread of its own while the application object
// connects to the display, so that the windows, when they are built, find
// them decoded. While one lives, load() takes each picture from it once (and
// waits for the thread first); without one, load() decodes it itself.
// Made and destroyed on the main thread, at most one at a time.
class Preload {
public:
    Preload();
    ~Preload();
    Preload(const Preload&) = delete;
    Preload& operator=(const Preload&) = delete;

    struct Decoded;

private:
    std::unique_ptr<Decoded> decoded_;
};

// ":/pictures/<name>", read as PNG; a null pixmap when there is no such picture.
QPixmap load(const char* name);

} // namespace Pictures
