#pragma once
// The white panel of the main window: a frame whose own background is white,
// while the controls on it keep the window's palette (a white window colour
// passed down would lighten their outlines and shading).

#include <QFrame>

class WhitePanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
};
