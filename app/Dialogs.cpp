#include "app/Dialogs.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {
namespace {

// A box with exactly one button "OK", which Enter and Escape also press. No
// box keeps the program running: closing the main window ends the event
// loop whatever boxes are open, and a box still waiting then returns as the
// loops end, answered by nobody.
void prepareBox(QMessageBox& box)
{
    box.setAttribute(Qt::WA_QuitOnClose, false);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

void showErrorDialog(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), text, QMessageBox::NoButton);
    prepareBox(box);
    // A box may name commands that give access to an instrument, or a file's
    // path: they can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec(); // application-modal; its own loop keeps handling events
}

} // namespace

void showDeviceError(const QString& text)
{
    showErrorDialog(text);
}

void showFileError(const QString& text)
{
    showErrorDialog(text);
}

void showOwnerlessBox(const QString& text, const QString& caption, Icon icon)
{
    // No parent and no modality: the main window stays usable and its
    // handlers run while the box waits, as with a system box without owner.
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text,
                    QMessageBox::NoButton);
    prepareBox(box);
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec(); // also ends when the application quits
}

} // namespace Dialogs
