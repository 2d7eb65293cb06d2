#include "app/platform/FileDialog.h"

#include <QFileDialog>
#include <QSettings>

namespace lydrano::windows {

namespace {

// Qt's file dialog keeps its history and last folder in a settings file of
// the user's. The program keeps none: Qt's settings go below a file (not a
// directory), where no folder can be made and nothing written.
void sendQtSettingsNowhere()
{
    static const bool sent = [] {
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/no-settings"));
        return true;
    }();
    (void)sent;
}

} // namespace

QString askForFile(QWidget* parent, const FileDialogRequest& request)
{
    sendQtSettingsNowhere();
    const QString first = request.filterName + QStringLiteral(" (") + request.pattern + QLatin1Char(')');
    QFileDialog dialog(parent, request.title, request.folder, first + QStringLiteral(";;All files (*)"));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.suffix);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, first, &request](const QString& filter) {
        dialog.setDefaultSuffix(filter == first ? request.suffix : QString());
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace lydrano::windows
