#include "app/Pictures.h"

#include <QImage>
#include <QImageReader>

#include <array>
#include <cstring>
#include <thread>

// The pictures are compiled into the static core library, whose resource
// initialiser the linker would drop unless something calls it.
static void initPictures()
{
    Q_INIT_RESOURCE(lydrano);
}

namespace Pictures {

namespace {

// Every picture of resources/pictures.
constexpr std::array<const char*, 4> Names{"logo.png", "exit.png", "icon-64.png", "icon-128.png"};

void registerPictures()
{
    static const bool registered = (initPictures(), true);
    (void)registered;
}

// Read as PNG by name, not by content: a picture whose format is left open
// is shown to every image format plugin, which loads them all (and their
// libraries, such as the JPEG decoder) only to learn that it is a PNG.
QImage decode(const char* name)
{
    QImageReader reader(QStringLiteral(":/pictures/") + QLatin1String(name), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

Preload::Decoded* active = nullptr;

} // namespace

struct Preload::Decoded {
    std::array<QImage, Names.size()> images;
    std::thread thread;
};

Preload::Preload() : decoded_(std::make_unique<Decoded>())
{
    registerPictures();
    decoded_->thread = std::thread([d = decoded_.get()] {
        for (size_t i = 0; i < Names.size(); ++i)
            d->images[i] = decode(Names[i]);
    });
    active = decoded_.get();
}

Preload::~Preload()
{
    if (decoded_->thread.joinable())
        decoded_->thread.join();
    active = nullptr;
}

QPixmap load(const char* name)
{
    registerPictures();
    if (active) {
        if (active->thread.joinable())
            active->thread.join();
        for (size_t i = 0; i < Names.size(); ++i) {
            if (std::strcmp(Names[i], name) == 0 && !active->images[i].isNull())
                return QPixmap::fromImage(std::move(active->images[i])); // taken: a second load decodes again
        }
    }
    return QPixmap::fromImage(decode(name));
}

} // namespace Pictures
