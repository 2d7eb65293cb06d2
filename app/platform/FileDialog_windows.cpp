// The system's own file dialog (the common item dialog). Show() runs a modal
// loop of its own, which dispatches the thread's window messages, Qt's
// timers and posted events among them, as any modal dialog of the program
// does. The dialog starts in the folder asked for, whatever it showed last;
// a name typed without a suffix gets the first filter's suffix while that
// filter is chosen (the dialog follows the chosen file type itself).

#include "app/platform/FileDialog.h"

#include <QDir>
#include <QWidget>

#include <windows.h>
#include <shobjidl.h>

#include <string>

namespace lydrano::windows {

namespace {

// Holds one reference to a COM object and gives it back at the end.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (p_)
            p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }

private:
    T* p_ = nullptr;
};

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

QString run(QWidget* parent, const FileDialogRequest& request)
{
    ComRef<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(request.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IFileDialog, reinterpret_cast<void**>(dialog.put()))))
        return {};
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR
             | (request.save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    dialog->SetOptions(options);
    dialog->SetTitle(wide(request.title).c_str());
    const std::wstring firstName = wide(request.filterName + QStringLiteral(" (") + request.pattern + QLatin1Char(')'));
    const std::wstring firstPattern = wide(request.pattern);
    const COMDLG_FILTERSPEC types[] = {{firstName.c_str(), firstPattern.c_str()}, {L"All files (*.*)", L"*.*"}};
    dialog->SetFileTypes(2, types);
    dialog->SetFileTypeIndex(1);
    if (!request.suffix.isEmpty())
        dialog->SetDefaultExtension(wide(request.suffix).c_str());
    ComRef<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(wide(QDir::toNativeSeparators(request.folder)).c_str(), nullptr,
                                              IID_IShellItem, reinterpret_cast<void**>(folder.put()))))
        dialog->SetFolder(folder.get());
    const HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    if (dialog->Show(owner) != S_OK)
        return {};
    ComRef<IShellItem> chosen;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(chosen.put())) || FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return {};
    const QString result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}

} // namespace

QString askForFile(QWidget* parent, const FileDialogRequest& request)
{
    // Qt's platform plugin has made the window thread an apartment already;
    // this only counts one more use of it (S_FALSE), given back below.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const QString path = run(parent, request);
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return path;
}

} // namespace lydrano::windows
