#include "app/Pictures.h"

#include <QImage>
#include <QImageReader>

#include <cstring>
#include <thread>
#include <vector>

// The pictures are compiled into the static core library, whose resource
// initialiser the linker would drop unless something calls it.
static void initPictures()
{
    Q_INIT_RESOURCE(lydrano);
}

namespace Pictures {

namespace {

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
    std::vector<const char*> names;
    std::vector<QImage> images; // by the index in names
    std::thread thread;
};

Preload::Preload(std::initializer_list<const char*> names) : decoded_(std::make_unique<Decoded>())
{
    registerPictures();
    decoded_->names = names;
    decoded_->images.resize(names.size());
    decoded_->thread = std::thread([d = decoded_.get()] {
        for (size_t i = 0; i < d->names.size(); ++i)
            d->images[i] = decode(d->names[i]);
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
    for (size_t i = 0; active && i < active->names.size(); ++i) {
        if (std::strcmp(active->names[i], name) != 0)
            continue;
        if (active->thread.joinable())
            active->thread.join();
        if (!active->images[i].isNull())
            return QPixmap::fromImage(std::move(active->images[i])); // taken: a second load decodes again
    }
    return QPixmap::fromImage(decode(name));
}

} // namespace Pictures
