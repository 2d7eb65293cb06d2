// Draws the pictures of the main window into the given folder:
//   logo.png      300 x 203, 24 bits per pixel: the maker's logo (Image1)
//   exit.png       24 x 24,  24 bits per pixel: red arrow into an open grey
//                 door on magenta, the colour the window makes transparent
//   icon-64.png, icon-128.png  the logo motif with alpha, for packaging
// The PNGs are committed; the build does not run this. Re-run it after a
// change to the drawing:  lydrano_make_pictures app/resources/pictures

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor Blue(0, 70, 140);
const QColor Flame(230, 110, 20);

// A measuring dial with its needle and a flame below it: the motif of the
// logo and of the icon, drawn into the square box.
void drawMotif(QPainter& p, const QRectF& box)
{
    const double s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(QPen(Blue, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF dial(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    p.drawArc(dial, 200 * 16, -220 * 16);
    p.setPen(QPen(Blue, s * 0.04, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i <= 4; ++i) {
        p.save();
        p.translate(s / 2, s / 2);
        p.rotate(-110 + i * 55);
        p.drawLine(QPointF(0, -s * 0.3), QPointF(0, -s * 0.24));
        p.restore();
    }
    p.setPen(QPen(QColor(200, 20, 20), s * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.72, s * 0.26));
    QPainterPath flame;
    flame.moveTo(s * 0.5, s * 0.58);
    flame.cubicTo(s * 0.62, s * 0.68, s * 0.64, s * 0.8, s * 0.5, s * 0.88);
    flame.cubicTo(s * 0.36, s * 0.8, s * 0.4, s * 0.7, s * 0.5, s * 0.58);
    p.setPen(Qt::NoPen);
    p.setBrush(Flame);
    p.drawPath(flame);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.05, s * 0.05);
    p.restore();
}

QImage logo()
{
    QImage img(300, 203, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 150, 0, 203);
    band.setColorAt(0, QColor(225, 235, 248));
    band.setColorAt(1, QColor(180, 200, 230));
    p.fillRect(QRect(0, 150, 300, 53), band);
    drawMotif(p, QRectF(10, 10, 130, 130));
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(64);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Blue);
    p.drawText(QRect(140, 30, 160, 80), Qt::AlignCenter, QStringLiteral("QVT"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(15);
    p.setFont(small);
    p.drawText(QRect(140, 100, 160, 24), Qt::AlignCenter, QStringLiteral("Messtechnik"));
    p.setPen(QColor(40, 60, 90));
    p.drawText(QRect(0, 160, 300, 34), Qt::AlignCenter, QStringLiteral("Emission Measuring Instruments"));
    return img;
}

// Without antialiasing: every pixel is either magenta (transparent) or part
// of the picture, so no pink fringe stays after masking.
QImage exitPicture()
{
    QImage img(24, 24, QImage::Format_RGB888);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    // Door frame around the dark, open doorway.
    p.fillRect(QRect(8, 3, 12, 20), QColor(96, 96, 96));
    p.fillRect(QRect(10, 5, 8, 18), QColor(24, 24, 24));
    // The door leaf, hinged on the right of the frame and swung open towards
    // the viewer: its free edge is nearer, so it looks taller.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(176, 176, 176));
    p.drawPolygon(QPolygon({QPoint(18, 5), QPoint(22, 2), QPoint(22, 23), QPoint(18, 21)}));
    p.fillRect(QRect(21, 12, 1, 2), QColor(80, 80, 80)); // handle
    // Red arrow pointing right, into the doorway.
    p.setBrush(QColor(220, 0, 0));
    p.drawPolygon(QPolygon({QPoint(0, 11), QPoint(7, 11), QPoint(7, 7), QPoint(13, 13), QPoint(7, 19),
                            QPoint(7, 15), QPoint(0, 15)}));
    return img;
}

QImage icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size * 0.18, size * 0.18);
    drawMotif(p, QRectF(0, 0, size, size));
    return img;
}

bool save(const QImage& img, const QDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (img.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok = save(logo(), dir, "logo.png") && save(exitPicture(), dir, "exit.png")
                    && save(icon(64), dir, "icon-64.png") && save(icon(128), dir, "icon-128.png");
    return ok ? 0 : 1;
}
