// The system's file dialog is a dialog window (class #32770) of the window
// thread; when it opens, the keyboard focus is in its file name box. IDOK is
// its Open or Save button, IDCANCEL its Cancel.

#include "tests/support/FileDialogAnswer.h"

#include <QDir>

#include <windows.h>

namespace lydrano::testing::FileDialogAnswer {

namespace {

BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || wcscmp(name, L"#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND openDialog()
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

// The name box: the control with the focus, inside the dialog.
HWND nameBox(HWND dialog)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!dialog || !GetGUIThreadInfo(GetCurrentThreadId(), &info) || !info.hwndFocus || !IsChild(dialog, info.hwndFocus))
        return nullptr;
    return info.hwndFocus;
}

} // namespace

bool shown()
{
    return nameBox(openDialog()) != nullptr;
}

bool answer(const QString& name)
{
    const HWND dialog = openDialog();
    if (dialog && name.isEmpty())
        return PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    const HWND box = nameBox(dialog);
    if (!box)
        return false;
    SetWindowTextW(box, reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(name).utf16()));
    return PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

} // namespace lydrano::testing::FileDialogAnswer
