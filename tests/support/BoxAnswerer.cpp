/*
 * Polls the top-level widgets every 5 ms, also while a modal box runs its own event loop, and
 * records each new visible message box, runs the hook, then clicks the first button.
 */
#include "tests/support/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

namespace lydrano::testing {

BoxAnswerer::BoxAnswerer()
{
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::scan);
    timer_.start();
}

QStringList BoxAnswerer::texts() const
{
    QStringList out;
    for (const Box& b : boxes_)
        out << b.text;
    return out;
}

void BoxAnswerer::scan()
{
    // Guarded pointers, as the hook or a click may delete boxes found earlier.
    QList<QPointer<QMessageBox>> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            found << box;
    }
    for (const QPointer<QMessageBox>& box : found) {
        if (!box || !box->isVisible() || box->property("tst_seen").toBool())
            continue;
        // With answer false the box stays open; the mark keeps later scans from recording it
        // again.
        box->setProperty("tst_seen", true);
        Box seen{box->text(), box->windowTitle(), box->icon(), {}, box->parentWidget() != nullptr,
                 box->windowModality()};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        boxes_ << seen;
        if (beforeAnswer)
            beforeAnswer(box);
        if (box && answer && !box->buttons().isEmpty())
            box->buttons().first()->click();
    }
}

} // namespace lydrano::testing
