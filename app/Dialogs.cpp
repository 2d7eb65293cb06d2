#include "app/Dialogs.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

namespace lydrano::windows::Dialogs {
namespace {

// Every box the windows show: exactly one button "OK", which Enter and
// Escape also press; no modality, so that the main window stays usable while
// the box waits and its handlers run, its close box and Exit button among
// them. (The window system hands neither a close request nor a click to a
// window that a modal box blocks: they would be lost, also after OK.) No box
// keeps the program running: closing the main window ends the event loop
// whatever boxes are open, and a box still waiting then returns as the loops
// end, answered by nobody. A box with an owner stays above it; one without
// can go behind the main window.
void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text, bool selectableText)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    if (selectableText)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec(); // also ends when the application quits, at once if it has quit already
}

// A box may name commands that give access to an instrument, or a file's
// path: they can be selected and copied.
void showErrorDialog(QWidget* owner, const QString& text)
{
    showBox(owner, QMessageBox::Critical, QStringLiteral("Fehler"), text, true);
}

} // namespace

void showDeviceError(QWidget* owner, const QString& text)
{
    showErrorDialog(owner, text);
}

void showFileError(QWidget* owner, const QString& text)
{
    showErrorDialog(owner, text);
}

void showOwnerlessBox(const QString& text, const QString& caption, Icon icon)
{
    showBox(nullptr, icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text, false);
}

} // namespace lydrano::windows::Dialogs
