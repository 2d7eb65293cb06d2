#pragma once
// The two kinds of boxes the main window shows.
//
// Device errors ("No connected device found!", "USB Error") and header files
// that cannot be opened or saved are error dialogs of the main window,
// caption "Fehler", one button "OK"; the window system keeps such a dialog
// above its window. The refusals of the line formatting are plain message
// boxes without an owner window, with the caption and icon of the refusal
// and one OK button.
//
// Both kinds wait the same way: the call returns when the user has closed the
// box, or at once when the program ends. Meanwhile window messages go on
// being handled and the main window stays usable, so that a response, a click
// or closing the window (close box, Exit) is handled while a box is open;
// closing it ends the program whatever boxes are open.

#include <QString>

class QWidget;

namespace lydrano::windows::Dialogs {

enum class Icon { Error, Warning };

// Error dialog of `owner`, caption "Fehler", button "OK"; its text can be
// selected. The owner must outlive the call.
void showDeviceError(QWidget* owner, const QString& text);

// The same dialog for a header file that cannot be opened or saved.
void showFileError(QWidget* owner, const QString& text);

// Box with one OK button; returns after OK.
void showOwnerlessBox(const QString& text, const QString& caption, Icon icon);

} // namespace lydrano::windows::Dialogs
