#include "app/ElasticForm.h"

#include "app/ScaledIndicatorStyle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lydrano::windows::Elastic {

Factors factors(QSize designClient, QSize client)
{
    return {double(client.width()) / designClient.width(), double(client.height()) / designClient.height()};
}

QRect scaledRect(const QRect& design, Factors f)
{
    const int left = int(std::lround(design.x() * f.x));
    const int top = int(std::lround(design.y() * f.y));
    const int right = int(std::lround((design.x() + design.width()) * f.x));
    const int bottom = int(std::lround((design.y() + design.height()) * f.y));
    return {left, top, right - left, bottom - top};
}

int scaledPixelSize(int designPx, double factor)
{
    return std::max(1, int(std::lround(designPx * factor)));
}

QSize startClientSize(const Settings& s, QSize available)
{
    const double f = std::min(double(available.width()) / s.designScreen.width(),
                              double(available.height()) / s.designScreen.height());
    return {int(std::lround(s.designClient.width() * f)), int(std::lround(s.designClient.height() * f))};
}

bool resizeEnded(windows::PointerButtons::State pointer, int quietMs, const Settings& s)
{
    switch (pointer) {
    case windows::PointerButtons::State::Held:
        return false;
    case windows::PointerButtons::State::Released:
        return quietMs >= s.releasedQuietMs;
    case windows::PointerButtons::State::Unknown:
        break;
    }
    return quietMs >= s.settleMs;
}

QSize fitToArea(QSize client, QSize margins, QSize area, QSize minimum)
{
    const double fx = double(area.width() - margins.width()) / client.width();
    const double fy = double(area.height() - margins.height()) / client.height();
    const double f = std::min(fx, fy);
    if (f >= 1.0)
        return client;
    // Rounded down, so that the window fits the area exactly, not a pixel over.
    const QSize fitted(int(std::floor(client.width() * f + 1e-9)), int(std::floor(client.height() * f + 1e-9)));
    return fitted.expandedTo(minimum);
}

QPoint moveInto(const QRect& frame, const QRect& area)
{
    const int x = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
    return {x, y};
}

QSize proportionalSize(QSize before, QSize after, double ratio, QSize minimum)
{
    const double dw = std::abs(after.width() - before.width()) / double(before.width());
    const double dh = std::abs(after.height() - before.height()) / double(before.height());
    int w = after.width();
    int h = after.height();
    if (dw >= dh)
        h = int(std::lround(w / ratio));
    else
        w = int(std::lround(h * ratio));
    // Raising one side raises the other with it, so once both steps ran both
    // sides are at least at the minimum.
    if (w < minimum.width()) {
        w = minimum.width();
        h = int(std::lround(w / ratio));
    }
    if (h < minimum.height()) {
        h = minimum.height();
        w = std::max(minimum.width(), int(std::lround(h * ratio)));
    }
    return {w, h};
}

} // namespace lydrano::windows::Elastic

namespace {

// The controls of a form are its named widgets; the widgets Qt makes inside
// a control (scroll bars, viewports) are named qt_... or not at all.
bool isControl(const QWidget* w)
{
    return !w->isWindow() && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

int ownPixelSize(const QWidget* w)
{
    return w->testAttribute(Qt::WA_SetFont) ? std::max(0, w->font().pixelSize()) : 0;
}

void setPixelSize(QWidget* w, int px)
{
    QFont font = w->font();
    if (font.pixelSize() == px)
        return;
    font.setPixelSize(px);
    w->setFont(font);
}

// A QIcon made of a picture never draws it larger than the picture is. The
// icon gets a copy at four times the design size as well (pixels repeated,
// so edges stay sharp), which it scales down to any size up to that.
QIcon scalableIcon(const QIcon& icon, QSize design)
{
    const QPixmap picture = icon.pixmap(design);
    QIcon scalable = icon;
    scalable.addPixmap(picture.scaled(picture.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation));
    return scalable;
}

// The edit's font at which `columns` characters fit between its frame and
// margins: the largest pixel size up to px, in the first of the families
// that gets there. A face that does not shrink (a bitmap face of one size,
// as Windows' Fixedsys) gives way to the families after it where the
// characters do not fit in it. Where nothing fits, the first family at 1 px.
QFont fittingFont(const QLineEdit* edit, const QStringList& families, int px, int columns)
{
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    // The edit's own inner margin of 2 px a side, and the cursor's pixel.
    const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 2 * 2 - 1;
    const QString sample(columns, QLatin1Char('0'));
    QFont font = edit->font();
    for (qsizetype first = 0; first < std::max<qsizetype>(1, families.size()); ++first) {
        if (!families.isEmpty())
            font.setFamilies(families.mid(first));
        for (int size = px; size > 1; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(sample) <= room)
                return font;
        }
    }
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(1);
    return font;
}

bool isNormalState(const QWidget* w)
{
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

} // namespace

ElasticForm::ElasticForm(QWidget* form, lydrano::windows::Elastic::Settings settings)
    : QObject(form), form_(form), settings_(settings), indicatorStyle_(new lydrano::windows::ScaledIndicatorStyle)
{
    indicatorStyle_->setParent(this);
    // Parents come before their children in findChildren's order, so a
    // control counts only when its parent is the form or a control.
    QSet<const QWidget*> captured{form};
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!isControl(w) || !captured.contains(w->parentWidget()))
            continue;
        captured.insert(w);
        capture(w);
    }
    formPixelSize_ = ownPixelSize(form);
    ratio_ = double(settings_.designClient.width()) / settings_.designClient.height();

    pollTimer_.setSingleShot(true);
    pollTimer_.setInterval(settings_.pollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &ElasticForm::poll);
    form->setMinimumSize(form->size().boundedTo(settings_.minimumSize));
    form->installEventFilter(this);
    relayout();
}

ElasticForm::~ElasticForm()
{
    // The buttons may outlive the style they were given.
    for (const Control& c : controls_) {
        if (c.indicator && c.widget)
            c.widget->setStyle(nullptr);
    }
}

void ElasticForm::capture(QWidget* w)
{
    Control c{w, w->geometry(), ownPixelSize(w)};
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->icon().isNull()) {
        c.iconSize = button->iconSize();
        button->setIcon(scalableIcon(button->icon(), c.iconSize));
    }
    if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
        c.indicator = true;
        w->setStyle(indicatorStyle_);
    }
    controls_.push_back(c);
}

void ElasticForm::scaleToScreen()
{
    const QScreen* screen = form_->screen();
    if (!screen)
        return;
    const QSize size = lydrano::windows::Elastic::startClientSize(settings_, screen->availableSize());
    // Below the minimum on a small screen: the minimum waits for the user's first resize.
    form_->setMinimumSize(size.boundedTo(settings_.minimumSize));
    form_->resize(size);
    ratio_ = double(size.width()) / size.height();
    relayout(); // a hidden form gets its resize event only when shown
}

void ElasticForm::setDesignFont(QWidget* widget, QFont font)
{
    const int px = font.pixelSize();
    int* tracked = nullptr;
    if (widget == form_)
        tracked = &formPixelSize_;
    else if (Control* c = find(widget))
        tracked = &c->pixelSize;
    if (tracked)
        *tracked = std::max(0, px); // 0: not scaled
    if (tracked && px > 0)
        font.setPixelSize(lydrano::windows::Elastic::scaledPixelSize(px, lydrano::windows::Elastic::factors(settings_.designClient, form_->size()).font()));
    widget->setFont(font);
}

void ElasticForm::relayout()
{
    const lydrano::windows::Elastic::Factors f = lydrano::windows::Elastic::factors(settings_.designClient, form_->size());
    if (formPixelSize_ > 0)
        setPixelSize(form_, lydrano::windows::Elastic::scaledPixelSize(formPixelSize_, f.font()));
    scaleIndicators(f.font());
    for (const Control& c : controls_) {
        if (!c.widget)
            continue;
        c.widget->setGeometry(lydrano::windows::Elastic::scaledRect(c.geometry, f));
        applyFont(c, f.font());
        if (c.iconSize.isValid()) {
            const int side = lydrano::windows::Elastic::scaledPixelSize(c.iconSize.width(), f.font());
            static_cast<QAbstractButton*>(c.widget.data())->setIconSize(c.iconSize.scaled(side, side, Qt::KeepAspectRatio));
        }
    }
}

void ElasticForm::applyFont(const Control& c, double factor)
{
    if (c.pixelSize <= 0)
        return;
    const int px = lydrano::windows::Elastic::scaledPixelSize(c.pixelSize, factor);
    if (c.columns <= 0) {
        setPixelSize(c.widget, px);
        return;
    }
    const QFont font = fittingFont(static_cast<QLineEdit*>(c.widget.data()), c.families, px, c.columns);
    if (font != c.widget->font())
        c.widget->setFont(font);
}

void ElasticForm::setColumns(QLineEdit* edit, int columns)
{
    Control* c = find(edit);
    if (!c)
        return;
    c->columns = columns;
    c->families = edit->font().families();
    applyFont(*c, lydrano::windows::Elastic::factors(settings_.designClient, form_->size()).font());
}

void ElasticForm::scaleIndicators(double factor)
{
    if (indicatorStyle_->factor() == factor)
        return;
    indicatorStyle_->setFactor(factor);
    for (const Control& c : controls_) {
        if (c.indicator && c.widget) {
            c.widget->updateGeometry();
            c.widget->update();
        }
    }
}

const ElasticForm::Control* ElasticForm::find(const QWidget* control) const
{
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [control](const Control& c) { return c.widget == control; });
    return it == controls_.end() ? nullptr : &*it;
}

ElasticForm::Control* ElasticForm::find(const QWidget* control)
{
    return const_cast<Control*>(std::as_const(*this).find(control));
}

QRect ElasticForm::designGeometry(const QWidget* control) const
{
    const Control* c = find(control);
    return c ? c->geometry : QRect();
}

int ElasticForm::designPixelSize(const QWidget* control) const
{
    if (control == form_)
        return formPixelSize_;
    const Control* c = find(control);
    return c ? c->pixelSize : 0;
}

QSize ElasticForm::designIconSize(const QWidget* control) const
{
    const Control* c = find(control);
    return c ? c->iconSize : QSize();
}

bool ElasticForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != form_ || event->type() != QEvent::Resize)
        return false;
    relayout();
    // Sizes set while hidden (the start scaling) and sizes of a maximised
    // window are not the user's resizes.
    if (!settings_.maintainProportions || !form_->isVisible() || !isNormalState(form_))
        return false;
    if (restoring_.isValid()) {
        // The answer to our own restore, whatever the window system made of
        // it: taken as it is, so a window system that insists cannot make us
        // resize back and forth.
        restoring_ = QSize();
        pollTimer_.stop();
        return false;
    }
    userResized(static_cast<QResizeEvent*>(event)->oldSize());
    return false;
}

void ElasticForm::userResized(QSize oldSize)
{
    if (!sizeBefore_.isValid())
        sizeBefore_ = oldSize;
    sinceResize_.start();
    if (!pollTimer_.isActive())
        pollTimer_.start();
}

void ElasticForm::poll()
{
    if (restoring_.isValid()) { // the restore brought no resize event
        restoring_ = QSize();
        return;
    }
    if (!sizeBefore_.isValid())
        return;
    if (lydrano::windows::Elastic::resizeEnded(pointer_(), int(sinceResize_.elapsed()), settings_))
        settle();
    else
        pollTimer_.start();
}

// The user has ended the resize: back to the ratio, within the screen.
void ElasticForm::settle()
{
    const QSize before = sizeBefore_;
    sizeBefore_ = QSize();
    if (before.isEmpty() || !isNormalState(form_))
        return;
    const QSize now = form_->size();
    QSize target = lydrano::windows::Elastic::proportionalSize(before, now, ratio_, settings_.minimumSize);
    const QScreen* screen = form_->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize margins = form_->frameGeometry().size() - now;
    if (area.isValid())
        target = lydrano::windows::Elastic::fitToArea(target, margins, area.size(), settings_.minimumSize);
    form_->setMinimumSize(settings_.minimumSize); // the window is at least that large from now on
    if (target != now) {
        restoring_ = target; // before resize(): the event may come at once
        pollTimer_.start();
        form_->resize(target);
    }
    if (area.isValid()) {
        const QRect frame(form_->frameGeometry().topLeft(), target + margins);
        const QPoint inside = lydrano::windows::Elastic::moveInto(frame, area);
        if (inside != frame.topLeft())
            form_->move(inside);
    }
}
