// The group boxes drawn as on Windows: where frame, title box and title go
// for a font's line height (a table), then a group box drawn on white, read
// back pixel by pixel; and the main window's group box, which leaves its
// title out of paints that do not reach it, drawn in parts.

#include "app/GroupBoxStyle.h"
#include "app/TitledGroupBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QTest>

#include <cmath>

class tst_GroupBoxStyle : public QObject {
    Q_OBJECT
private slots:
    void rects_data();
    void rects();
    void frameRunsThroughTheTitle_data();
    void frameRunsThroughTheTitle();
    void partialPaintsMatchTheWhole_data();
    void partialPaintsMatchTheWhole();
};

void tst_GroupBoxStyle::rects_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("em");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("title");
    QTest::addColumn<QRect>("text");

    // 0.5 em of 14 px is 7 px: the frame's top, and the title's indent.
    QTest::newRow("design font") << QRect(0, 0, 253, 456) << 14 << 14 << 100 << QRect(0, 7, 253, 449)
                                 << QRect(7, 0, 104, 14) << QRect(9, 0, 100, 14);
    // A scaled title: taller and wider, in the same place.
    QTest::newRow("scaled title font") << QRect(0, 0, 316, 570) << 14 << 17 << 119 << QRect(0, 7, 316, 563)
                                       << QRect(7, 0, 123, 17) << QRect(9, 0, 119, 17);
    QTest::newRow("odd em rounds half up") << QRect(0, 0, 100, 50) << 15 << 17 << 30 << QRect(0, 8, 100, 42)
                                           << QRect(8, 0, 34, 17) << QRect(10, 0, 30, 17);
    QTest::newRow("offset rectangle") << QRect(5, 20, 100, 50) << 14 << 14 << 30 << QRect(5, 27, 100, 43)
                                      << QRect(12, 20, 34, 14) << QRect(14, 20, 30, 14);
    QTest::newRow("no title: the whole frame, no title box") << QRect(0, 0, 278, 139) << 14 << 14 << 0
                                                             << QRect(0, 7, 278, 132) << QRect() << QRect();
}

void tst_GroupBoxStyle::rects()
{
    QFETCH(QRect, rect);
    QFETCH(int, em);
    QFETCH(int, lineHeight);
    QFETCH(int, textWidth);
    const lydrano::windows::GroupBoxLayout::Rects r = lydrano::windows::GroupBoxLayout::rects(rect, em, lineHeight, textWidth);
    QTEST(r.frame, "frame");
    QTEST(r.title, "title");
    QTEST(r.text, "text");
}

void tst_GroupBoxStyle::frameRunsThroughTheTitle_data()
{
    QTest::addColumn<int>("pixelSize"); // of the box's font
    QTest::newRow("shrunk window, 8 px") << 8;
    QTest::newRow("15 px") << 15;
    QTest::newRow("grown window, 24 px") << 24;
}

// On a white panel: the frame line in the palette's mid colour on all four
// sides, 0.5 em down (em: the line of the box's font, which a scaled window
// scales), interrupted by the title's white box; nothing above it.
void tst_GroupBoxStyle::frameRunsThroughTheTitle()
{
    QFETCH(int, pixelSize);
    lydrano::windows::GroupBoxStyle style;
    QGroupBox box(QStringLiteral("Alignment"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    box.setFont(font);
    box.setStyle(&style);
    box.resize(218, 79);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Mid, QColor(0x80, 0x40, 0x20));
    box.setPalette(palette);

    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    box.render(&image, {}, {}, QWidget::DrawChildren);
    box.setStyle(nullptr);

    const int em = QFontMetrics(font).height();
    const int line = int(std::lround(em * 0.5));
    const int indent = line;
    const int textWidth = QFontMetrics(font).size(Qt::TextShowMnemonic, box.title() + QLatin1Char(' ')).width();
    const QColor mid(0x80, 0x40, 0x20);
    const auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    QCOMPARE(at(0, line), mid);              // top left corner
    QCOMPARE(at(indent - 1, line), mid);     // the line up to the title box
    QCOMPARE(at(indent, line), QColor(Qt::white));            // the title box's padding
    QCOMPARE(at(indent + 4 + textWidth - 1, line), QColor(Qt::white));
    QCOMPARE(at(indent + 4 + textWidth, line), mid);          // the line goes on after it
    QCOMPARE(at(217, line), mid);            // top right corner
    QCOMPARE(at(0, 78), mid);                // bottom edge
    QCOMPARE(at(217, 40), mid);              // right edge
    QCOMPARE(at(0, line - 1), QColor(Qt::white)); // nothing above the line
    QCOMPARE(at(1, line + 1), QColor(Qt::white)); // one pixel wide
    // The title's text is drawn inside its box.
    bool inked = false;
    for (int x = indent + 2; x < indent + 2 + textWidth && !inked; ++x)
        for (int y = 0; y < QFontMetrics(font).height() && !inked; ++y)
            inked = qGray(image.pixel(x, y)) < 128;
    QVERIFY(inked);
}

namespace {

// A group box drawn on white, only where `region` reaches (all of it for an
// empty region), each pixel in its place.
QImage drawn(QGroupBox& box, const QRegion& region = {})
{
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    box.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

} // namespace

void tst_GroupBoxStyle::partialPaintsMatchTheWhole_data()
{
    // Parts of a 218 x 79 box in a 15 px font (its line 17 or 18 px high).
    QTest::addColumn<QRect>("part");
    QTest::newRow("a cursor's blink inside, below the title's line") << QRect(30, 40, 2, 16);
    QTest::newRow("the title box on the frame line, no more") << QRect(7, 8, 40, 2);
    QTest::newRow("the title's first pixel row") << QRect(0, 0, 218, 1);
    QTest::newRow("the frame's left edge, all of it") << QRect(0, 0, 1, 79);
    QTest::newRow("just below the title's line") << QRect(0, 18, 218, 61);
}

// A paint of a part of the box gives there what the whole box has there:
// with the title where the part reaches the title's line, without it where
// it does not; and drawn whole, the box is the plain group box.
void tst_GroupBoxStyle::partialPaintsMatchTheWhole()
{
    QFETCH(QRect, part);
    lydrano::windows::GroupBoxStyle style;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    TitledGroupBox box(QStringLiteral("Alignment"));
    QGroupBox plain(QStringLiteral("Alignment"));
    for (QGroupBox* b : {static_cast<QGroupBox*>(&box), &plain}) {
        b->setFont(font);
        b->setStyle(&style);
        b->resize(218, 79);
    }
    const QImage whole = drawn(box);
    QCOMPARE(whole, drawn(plain));
    const QImage partly = drawn(box, part);
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb expected = part.contains(x, y) ? whole.pixel(x, y) : qRgb(255, 255, 255);
            if (partly.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
    box.setStyle(nullptr);
    plain.setStyle(nullptr);
}

QTEST_MAIN(tst_GroupBoxStyle)
#include "tst_groupboxstyle.moc"
