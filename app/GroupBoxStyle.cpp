#include "app/GroupBoxStyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

#include <cmath>

namespace lydrano::windows::GroupBoxLayout {

Rects rects(const QRect& rect, int em, int lineHeight, int textWidth)
{
    constexpr int padding = 2;
    const int halfEm = int(std::lround(em * 0.5));
    Rects r;
    r.frame = rect.adjusted(0, halfEm, 0, 0);
    if (textWidth > 0) {
        r.text = QRect(rect.left() + halfEm + padding, rect.top(), textWidth, lineHeight);
        r.title = r.text.adjusted(-padding, 0, padding, 0);
    }
    return r;
}

} // namespace lydrano::windows::GroupBoxLayout

namespace lydrano::windows {

namespace {

// The width the title is given: its text and one blank, centred in it.
int titleWidth(const QStyleOptionGroupBox& box)
{
    return box.text.isEmpty() ? 0 : box.fontMetrics.size(Qt::TextShowMnemonic, box.text + QLatin1Char(' ')).width();
}

// The title is measured only where asked for: measuring shapes its text,
// and the group box asks for its contents at every change of font or style.
windows::GroupBoxLayout::Rects rectsOf(const QStyleOptionGroupBox& box, bool withTitle)
{
    // em: the line of the box's own font, so that frame and title move with
    // a scaled window's fonts (the application's font is not scaled).
    const int em = box.fontMetrics.height();
    if (!withTitle)
        return windows::GroupBoxLayout::rects(box.rect, em, 0, 0);
    return windows::GroupBoxLayout::rects(box.rect, em, box.fontMetrics.height(), titleWidth(box));
}

// The four edges of a 1 px line along the inside of r.
void drawFrameLine(QPainter* painter, const QRect& r, const QBrush& brush)
{
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
    painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
}

} // namespace

GroupBoxStyle::GroupBoxStyle() = default;

void GroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const windows::GroupBoxLayout::Rects r = rectsOf(*box, true);
    drawFrameLine(painter, r.frame, box->palette.brush(QPalette::Mid));
    if (r.title.isNull())
        return;
    painter->fillRect(r.title, Qt::white);
    int alignment = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget))
        alignment |= Qt::TextHideMnemonic;
    QPalette palette = box->palette;
    if (box->textColor.isValid())
        palette.setColor(QPalette::WindowText, box->textColor);
    proxy()->drawItemText(painter, r.text, alignment, palette, box->state & State_Enabled, box->text,
                          QPalette::WindowText);
}

QRect GroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                    const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    switch (sub) {
    case SC_GroupBoxFrame:
        return rectsOf(*box, false).frame;
    case SC_GroupBoxContents:
        return rectsOf(*box, false).frame.adjusted(1, 1, -1, -1);
    case SC_GroupBoxLabel:
        return rectsOf(*box, true).text;
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

} // namespace lydrano::windows
