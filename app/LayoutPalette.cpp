#include "app/LayoutPalette.h"

#include <QStyle>

QPalette layoutPalette(const QStyle& style)
{
    QPalette palette = style.standardPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    return palette;
}
