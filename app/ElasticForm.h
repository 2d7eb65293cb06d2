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
//    factor for both axes (the smaller), so the window keeps its shape. The
//    minimum size does not apply to the start: on a small screen the window
//    starts smaller.
//  * The minimum size limits the user's resizes: a resize that ends below it
//    ends at it, and from then on the window system holds the window there.
//  * Fonts, the check and radio indicators and the icons of buttons follow
//    the scaling (the smaller of the two factors).
//  * With maintainProportions, when the user has ended a resize, the window
//    goes back to the width-to-height ratio it had before, keeping the side
//    the user changed most, and shrunk where needed so that the window stays
//    within its screen's available area. The end of a resize is told by the
//    pointer: a drag ends when the mouse button is released, however long the
//    user pauses in it. Where the platform does not tell the button state, a
//    resize counts as ended after settleMs without another.

#include "app/platform/PointerButtons.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QFont;
class QLineEdit;
class QWidget;

namespace lydrano::windows {
class ScaledIndicatorStyle;
} // namespace lydrano::windows

namespace lydrano::windows::Elastic {

struct Settings {
    QSize designScreen{1024, 768};
    QSize designClient{575, 509};
    QSize minimumSize{640, 480};
    bool maintainProportions = true;
    int pollMs = 50;          // while a resize goes on, the pointer is asked this often
    int releasedQuietMs = 50; // with the button released: ended after this long without a resize event
    int settleMs = 250;       // with the button state unknown: ended after this long without one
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
// per axis; the minimum size does not apply:
//   575 x 509 on 1280 x 1024 -> factor 1.25 -> 719 x 636
//   575 x 509 on 1024 x 768  -> factor 1    -> 575 x 509
QSize startClientSize(const Settings& s, QSize available);

// Whether a resize has ended, quietMs after its last resize event, with the
// pointer's buttons as given: never while a button is held, soon after the
// release, and after settleMs where the button state is unknown.
bool resizeEnded(windows::PointerButtons::State pointer, int quietMs, const Settings& s);

// A client size whose window (client plus the frame's margins) fits into
// area: both sides shrunk by one factor, so the ratio stays, but never below
// the minimum:
//   1209 x 1070, margins 2 x 25, area 1280 x 1024 -> factor 999/1070 -> 1128 x 999
QSize fitToArea(QSize client, QSize margins, QSize area, QSize minimum);

// The top left corner that moves the frame rectangle into area (as little as
// possible; where it is larger than area, its top left corner lies on area's).
QPoint moveInto(const QRect& frame, const QRect& area);

// The size that restores ratio (width / height) after a resize from before to
// after: the side that changed by the larger fraction stays, the other
// follows; the result is then raised to the minimum, keeping the ratio.
//   ratio 4:3, 800 x 600 -> 1000 x 620 -> width kept -> 1000 x 750
//   ratio 4:3, 800 x 600 ->  810 x 900 -> height kept -> 1200 x 900
QSize proportionalSize(QSize before, QSize after, double ratio, QSize minimum);

} // namespace lydrano::windows::Elastic

class ElasticForm : public QObject {
    Q_OBJECT
public:
    // Captures the geometry and font pixel size of every named control of
    // form (and of the form itself) as the design, and sets the minimum size.
    // Call once, after the form's controls are set up at design size.
    ElasticForm(QWidget* form, lydrano::windows::Elastic::Settings settings = {});
    ~ElasticForm() override;

    // Where the button state comes from (the window system's by default).
    void setPointerSource(std::function<lydrano::windows::PointerButtons::State()> source) { pointer_ = std::move(source); }

    const lydrano::windows::Elastic::Settings& settings() const { return settings_; }

    // Start scaling: resizes the form for the available size of its screen.
    void scaleToScreen();

    // Gives the form or one of its controls its font at design size (in
    // pixels): the widget gets it at once at the form's current scale, and
    // follows the scaling from then on, as a font captured at the start does.
    // Called after scaleToScreen, each control gets its font once, at its
    // final size, instead of laying its text out again at every step. A font
    // sized in points is set as given and not scaled; so is any font given
    // to a widget that is neither the form nor one of its controls.
    void setDesignFont(QWidget* widget, QFont font);

    // An edit whose font is at most the size at which `columns` characters of
    // it fit its width (a fixed-pitch font assumed): at small scales the
    // rounded font grows faster than the edit, and the edit's margins do not
    // shrink at all, so that a full line would scroll and hide its start.
    // Where the font's first family cannot get that small (a bitmap face),
    // the next of its families serves at that scale. Call after the edit has
    // its design font.
    void setColumns(QLineEdit* edit, int columns);

    // Lays every control out for the form's current client size.
    void relayout();

    // The captured design geometry, font pixel size and icon size of a
    // control (a null rectangle, 0 and an invalid size for a widget that is
    // not captured, has no own font or shows no icon).
    QRect designGeometry(const QWidget* control) const;
    int designPixelSize(const QWidget* control) const;
    QSize designIconSize(const QWidget* control) const;

    // The width-to-height ratio the window is kept at.
    double ratio() const { return ratio_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect geometry;
        int pixelSize = 0; // 0: the font is inherited and follows the parent
        QSize iconSize;    // invalid: no icon
        bool indicator = false; // a check or radio button, drawn with indicatorStyle_
        int columns = 0;        // an edit's characters that must fit (setColumns); 0: no bound
        QStringList families;   // such an edit's families, as its font had them at setColumns
    };
    const Control* find(const QWidget* control) const;
    Control* find(const QWidget* control);
    void capture(QWidget* w);
    void scaleIndicators(double factor);
    void applyFont(const Control& c, double factor);
    void userResized(QSize oldSize);
    void poll();
    void settle();

    QWidget* form_;
    lydrano::windows::Elastic::Settings settings_;
    std::function<lydrano::windows::PointerButtons::State()> pointer_ = lydrano::windows::PointerButtons::query;
    std::vector<Control> controls_;
    int formPixelSize_ = 0;
    double ratio_ = 1.0;
    lydrano::windows::ScaledIndicatorStyle* indicatorStyle_;
    QTimer pollTimer_;
    QElapsedTimer sinceResize_; // since the last resize event of the resize now going on
    QSize sizeBefore_;       // size before the resize now going on; invalid when none is
    QSize restoring_;        // size asked for by the last restore, until its resize event arrives
};
