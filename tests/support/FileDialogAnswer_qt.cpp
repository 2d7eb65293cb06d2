/*
 * Looks up Qt's open file dialog anew on each call and ends it through its own methods, without
 * key events.
 */
#include "tests/support/FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>

namespace lydrano::testing::FileDialogAnswer {

namespace {

QFileDialog* openDialog()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

} // namespace

bool shown()
{
    return openDialog() != nullptr;
}

bool answer(const QString& name)
{
    QFileDialog* dialog = openDialog();
    if (!dialog)
        return false;
    if (name.isEmpty()) {
        dialog->reject();
        return true;
    }
    dialog->selectFile(name);
    // QFileDialog declares accept() protected; through QDialog it is public and still dispatches
    // virtually.
    static_cast<QDialog*>(dialog)->accept(); // as the dialog's Save or Open button
    return true;
}

} // namespace lydrano::testing::FileDialogAnswer
