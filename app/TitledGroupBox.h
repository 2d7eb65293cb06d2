#pragma once
// A group box for GroupBoxStyle that draws its title only when a paint
// reaches the title's line (the top line of the box's font, where that style
// puts it). Measuring and drawing the title shapes its text anew each time,
// and a blinking cursor in a line edit inside the box has the box repainted
// behind it at every blink; such a paint stays below the title's line, and
// there the box looks the same with its title or without.

#include <QGroupBox>

class TitledGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
