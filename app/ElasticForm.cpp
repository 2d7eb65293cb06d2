#include "ElasticForm.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Elastic {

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
    const QSize scaled(int(std::lround(s.designClient.width() * f)), int(std::lround(s.designClient.height() * f)));
    return scaled.expandedTo(s.minimumSize);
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

} // namespace Elastic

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

bool isNormalState(const QWidget* w)
{
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

} // namespace

ElasticForm::ElasticForm(QWidget* form, Elastic::Settings settings)
    : QObject(form), form_(form), settings_(settings)
{
    // Parents come before their children in findChildren's order, so a
    // control counts only when its parent is the form or a control.
    QSet<const QWidget*> captured{form};
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!isControl(w) || !captured.contains(w->parentWidget()))
            continue;
        captured.insert(w);
        controls_.push_back({w, w->geometry(), ownPixelSize(w)});
    }
    formPixelSize_ = ownPixelSize(form);
    ratio_ = double(settings_.designClient.width()) / settings_.designClient.height();

    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(settings_.settleMs);
    connect(&settleTimer_, &QTimer::timeout, this, &ElasticForm::settle);
    form->setMinimumSize(settings_.minimumSize);
    form->installEventFilter(this);
    relayout();
}

void ElasticForm::scaleToScreen()
{
    const QScreen* screen = form_->screen();
    if (!screen)
        return;
    const QSize size = Elastic::startClientSize(settings_, screen->availableSize());
    form_->resize(size);
    ratio_ = double(size.width()) / size.height();
    relayout(); // a hidden form gets its resize event only when shown
}

void ElasticForm::relayout()
{
    const Elastic::Factors f = Elastic::factors(settings_.designClient, form_->size());
    if (formPixelSize_ > 0)
        setPixelSize(form_, Elastic::scaledPixelSize(formPixelSize_, f.font()));
    for (const Control& c : controls_) {
        if (!c.widget)
            continue;
        c.widget->setGeometry(Elastic::scaledRect(c.geometry, f));
        if (c.pixelSize > 0)
            setPixelSize(c.widget, Elastic::scaledPixelSize(c.pixelSize, f.font()));
    }
}

const ElasticForm::Control* ElasticForm::find(const QWidget* control) const
{
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [control](const Control& c) { return c.widget == control; });
    return it == controls_.end() ? nullptr : &*it;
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
        settleTimer_.stop();
        return false;
    }
    userResized(static_cast<QResizeEvent*>(event)->oldSize());
    return false;
}

void ElasticForm::userResized(QSize oldSize)
{
    if (!sizeBefore_.isValid())
        sizeBefore_ = oldSize;
    settleTimer_.start();
}

void ElasticForm::settle()
{
    if (restoring_.isValid()) { // the restore brought no resize event
        restoring_ = QSize();
        return;
    }
    const QSize before = sizeBefore_;
    sizeBefore_ = QSize();
    if (!before.isValid() || before.isEmpty() || !isNormalState(form_))
        return;
    const QSize now = form_->size();
    const QSize target = Elastic::proportionalSize(before, now, ratio_, settings_.minimumSize);
    if (target == now)
        return;
    restoring_ = target; // before resize(): the event may come at once
    settleTimer_.start();
    form_->resize(target);
}
