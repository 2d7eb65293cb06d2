#pragma once
// A style for group boxes drawn as on Windows: a 1 px frame line in the
// palette's mid colour runs through the middle of the title's line, so that
// controls standing just below the title are inside the frame; the title
// covers the line with a white box. Sizes in em are measured in the line of
// the group box's own font (QFontMetrics::height(); 14 px for Arial 12 px),
// so frame and title keep their place against the controls when a scaled
// window's fonts shrink or grow; the title's text is in that font too:
//
//   frame: the box's rectangle less 0.5 em at the top
//   title: 0.5 em from the left edge, at the top; 2 px of white either side
//          of its text and one blank, which it is centred in
//
// Set it on the group boxes with QWidget::setStyle (it does not pass to the
// controls inside them, whose drawing stays the base style's); one instance
// serves any number of group boxes. It does not own them.

#include <QProxyStyle>
#include <QRect>

namespace lydrano::windows::GroupBoxLayout {

struct Rects {
    QRect frame; // the frame line's outer edge
    QRect title; // the white box behind the title; null without a title
    QRect text;  // where the title is drawn, centred
};

// The rectangles of a group box at rect, with em as given, whose font's line
// is lineHeight high, with a title textWidth wide (0: no title):
//   rect (0, 0, 316 x 570), em 14, line 17, text 119 -> frame (0, 7, 316 x 563),
//   title (7, 0, 123 x 17), text (9, 0, 119 x 17)
Rects rects(const QRect& rect, int em, int lineHeight, int textWidth);

} // namespace lydrano::windows::GroupBoxLayout

namespace lydrano::windows {

class GroupBoxStyle : public QProxyStyle {
    Q_OBJECT
public:
    GroupBoxStyle(); // on the application's default style

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
};

} // namespace lydrano::windows
