#pragma once
// Answers the file dialog that the window shows (askForFile) as a user
// would: a name typed into it, then confirmed, or the dialog cancelled. One
// implementation per platform, as the dialogs differ:
//   FileDialogAnswer_qt.cpp       Qt's file dialog, the active modal widget
//   FileDialogAnswer_windows.cpp  the system's dialog, a window of this thread
//                                 with the keyboard focus in its name box

#include <QString>

namespace lydrano::testing::FileDialogAnswer {

// Whether a file dialog is open now and ready to be answered.
bool shown();

// Types name (relative to the folder the dialog shows, or absolute) into the
// dialog open now and confirms it; an empty name cancels it. False when no
// dialog is open.
bool answer(const QString& name);

} // namespace lydrano::testing::FileDialogAnswer
