/*
 * Builds one fixed QPalette from literal colours: the constructor lays down the basic roles, the
 * setColor calls without a group add further roles for enabled, inactive and disabled widgets
 * alike, and the last calls change the Disabled group alone.
 */
#include "app/LayoutPalette.h"

namespace lydrano::windows {

QPalette layoutPalette()
{
    const QColor buttonFace(240, 240, 240);
    QPalette p(Qt::black, buttonFace, Qt::white, QColor(160, 160, 160), QColor(160, 160, 160), Qt::black, Qt::white,
               Qt::white, buttonFace);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
    p.setColor(QPalette::Link, QColor(0, 102, 204));
    p.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    const QColor grey(109, 109, 109); // greyed text of disabled controls, as Cancel at rest
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    p.setColor(QPalette::Disabled, QPalette::Base, buttonFace);
    // Must follow the Highlight call above, which writes the Disabled group too: the other way
    // round a disabled selection would be blue again.
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    return p;
}

} // namespace lydrano::windows
