#include "app/WhitePanel.h"

#include <QPaintEvent>
#include <QPainter>

void WhitePanel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
    }
    QFrame::paintEvent(event); // the frame line on top
}
