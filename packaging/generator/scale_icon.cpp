// lydrano-scale-icon SIZE INPUT OUTPUT: writes OUTPUT, the PNG picture INPUT
// scaled to SIZE x SIZE pixels (area-averaged), for the icon sizes the
// desktop asks for that the program's pictures do not come in. Run by the build.

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lydrano-scale-icon SIZE INPUT OUTPUT\n");
        return 2;
    }
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    const QImage in(QString::fromLocal8Bit(argv[2]));
    if (!ok || size <= 0 || in.isNull()) {
        std::fprintf(stderr, "lydrano-scale-icon: no size %s or no picture in %s\n", argv[1], argv[2]);
        return 1;
    }
    const QImage out = in.convertToFormat(QImage::Format_ARGB32)
                           .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!out.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "lydrano-scale-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
