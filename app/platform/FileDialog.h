#pragma once
// The dialog that asks the user for a file to open or to save, modal to a
// window; window messages go on being processed while it waits. One
// implementation per platform, chosen by CMake:
//   FileDialog_windows.cpp  the system's own dialog (IFileOpenDialog, IFileSaveDialog)
//   FileDialog_qt.cpp       Qt's file dialog
// Neither leaves settings of the program behind: Qt's dialog would keep its
// history and last folder in the user's settings (on Windows in the
// registry, where no path can send them elsewhere), so Windows does without it.

#include <QString>

class QWidget;

namespace lydrano::windows {

struct FileDialogRequest {
    QString title;
    QString folder;     // where the dialog starts
    bool save = false;  // a file to save (a present one is replaced after asking); else one that exists
    QString filterName; // the first filter, shown first: "Header files"
    QString pattern;    // its pattern: "*.txt"; "All files" follows it
    QString suffix;     // given to a name typed without one while the first filter is chosen: "txt"
};

// The absolute path the user chose, with '/' separators; empty when the
// dialog was cancelled or could not be shown.
QString askForFile(QWidget* parent, const FileDialogRequest& request);

} // namespace lydrano::windows
