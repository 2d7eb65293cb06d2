#include "app/Pictures.h"

#include <QImage>
#include <QImageReader>

// The pictures are compiled into the static core library, whose resource
// initialiser the linker would drop unless something calls it.
static void initPictures()
{
    Q_INIT_RESOURCE(lydrano);
}

namespace lydrano::windows::Pictures {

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

} // namespace

QPixmap load(const char* name)
{
    registerPictures();
    return QPixmap::fromImage(decode(name));
}

} // namespace lydrano::windows::Pictures
