#pragma once
// The pictures compiled into the program (resources/pictures), by file name.
//
//   QApplication app(...);
//   Pictures::Preload pictures({"logo.png", "exit.png"});
//   ... Pictures::load("logo.png") ...

#include <QPixmap>

#include <initializer_list>
#include <memory>

namespace Pictures {

// Decodes the named pictures on a thread of its own while the main thread
// goes on building the windows. While one lives, load() takes each of them
// from it once (waiting for the thread); other pictures, and any without
// one, load() decodes itself. Made after the application object (image
// decoding looks up the plugin paths, which the application object sets up)
// and destroyed on the main thread, at most one at a time.
class Preload {
public:
    explicit Preload(std::initializer_list<const char*> names);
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
