#pragma once
// The two kinds of boxes the main window shows.
//
// Device errors ("No connected device found!", "USB Error") and header files
// that cannot be opened or saved are modal error dialogs, caption "Fehler",
// one button "OK". They return when the user has
// closed them; window messages go on being handled meanwhile.
//
// The refusals of the line formatting are plain message boxes without an
// owner window and with one OK button: the main window stays usable while one
// is open (its handlers run), and the call returns only after OK.

#include <QString>

namespace Dialogs {

enum class Icon { Error, Warning };

// Modal error dialog, caption "Fehler", button "OK"; its text can be selected.
void showDeviceError(const QString& text);

// The same dialog for a header file that cannot be opened or saved.
void showFileError(const QString& text);

// Ownerless box with one OK button; returns after OK.
void showOwnerlessBox(const QString& text, const QString& caption, Icon icon);

} // namespace Dialogs
