#include "app/TitledGroupBox.h"

#include <QPaintEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

// As QGroupBox paints itself, less the title where the paint does not reach it.
void TitledGroupBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (!event->region().intersects(QRect(0, 0, width(), fontMetrics().height())))
        option.text.clear();
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
