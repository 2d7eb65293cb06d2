#pragma once
// ElasticForm: proportional scaling of a fixed-layout window. The window is
// laid out once, at its design client size; from then on every control's
// geometry and font size follow the current client size:
//
//   design client 575 x 509, control at (19, 129) 218 x 23, font 13 px
//   client 719 x 636  ->  control at (24, 161) 272 x 29, font 16 px
//
// Geometry and fonts are always derived from the design values captured at
// the start, never from the previous size, so any number of resizes leaves no
// rounding drift. The pure arithmetic is in namespace Elastic below.
//
// Behaviour of the component:
//  * At start the client size is the design client size times the ratio of the
//    screen's available (maximised-window) size to the design screen, one
//    factor for both axes (the smaller), so the window keeps its shape.
//  * The window cannot be made smaller than the minimum size.
//  * With maintainProportions, when the user ends a resize (no resize event
//    for settleMs), the window goes back to the width-to-height ratio it had
//    before, keeping the side the user changed most.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <vector>

class QWidget;

namespace Elastic {

struct Settings {
    QSize designScreen{1024, 768};
    QSize designClient{575, 509};
    QSize minimumSize{640, 480};
    bool maintainProportions = true;
    int settleMs = 250; // a resize counts as ended after this long without another
};

// Horizontal and vertical factor of a client size against the design.
struct Factors {
    double x = 1.0;
    double y = 1.0;
    double font() const { return x < y ? x : y; } // text must fit both ways
};

Factors factors(QSize designClient, QSize client);

// A design rectangle at the given factors. Edges are scaled, not sizes, so
// controls that touch at design size still touch:
//   (19, 129, 218 x 23) at 1.25 -> left 23.75 -> 24, right 296.25 -> 296: (24, 161, 272 x 29)
QRect scaledRect(const QRect& design, Factors f);

// A font pixel size at a factor; never below 1.
int scaledPixelSize(int designPx, double factor);

// The client size at start: design client times min(available / design screen)
// per axis, then raised to the minimum where it falls below:
//   575 x 509 on 1280 x 1024 -> factor 1.25 -> 719 x 636
//   575 x 509 on 1024 x 768  -> factor 1    -> 640 x 509 (minimum width 640)
QSize startClientSize(const Settings& s, QSize available);

// The size that restores ratio (width / height) after a resize from before to
// after: the side that changed by the larger fraction stays, the other
// follows; the result is then raised to the minimum, keeping the ratio.
//   ratio 4:3, 800 x 600 -> 1000 x 620 -> width kept -> 1000 x 750
//   ratio 4:3, 800 x 600 ->  810 x 900 -> height kept -> 1200 x 900
QSize proportionalSize(QSize before, QSize after, double ratio, QSize minimum);

} // namespace Elastic

class ElasticForm : public QObject {
    Q_OBJECT
public:
    // Captures the geometry and font pixel size of every named control of
    // form (and of the form itself) as the design, and sets the minimum size.
    // Call once, after the form's controls are set up at design size.
    ElasticForm(QWidget* form, Elastic::Settings settings = {});

    const Elastic::Settings& settings() const { return settings_; }

    // Start scaling: resizes the form for the available size of its screen.
    void scaleToScreen();

    // Lays every control out for the form's current client size.
    void relayout();

    // The captured design geometry and font pixel size of a control (a null
    // rectangle and 0 for a widget that is not captured or has no own font).
    QRect designGeometry(const QWidget* control) const;
    int designPixelSize(const QWidget* control) const;

    // The width-to-height ratio the window is kept at.
    double ratio() const { return ratio_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect geometry;
        int pixelSize = 0; // 0: the font is inherited and follows the parent
    };
    const Control* find(const QWidget* control) const;
    void userResized(QSize oldSize);
    void settle();

    QWidget* form_;
    Elastic::Settings settings_;
    std::vector<Control> controls_;
    int formPixelSize_ = 0;
    double ratio_ = 1.0;
    QTimer settleTimer_;
    QSize sizeBefore_;       // size before the resize now going on; invalid when none is
    QSize restoring_;        // size asked for by the last restore, until its resize event arrives
};
