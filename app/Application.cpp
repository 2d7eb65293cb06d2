#include "app/Application.h"

#include "app/FontWarmUp.h"
#include "app/FormLydranoAdresse.h"
#include "app/Pictures.h"
#include "hid/HIDReader.h"

#include <QApplication>
#include <QIcon>

namespace Application {

namespace {

QIcon windowIcon()
{
    QIcon icon;
    for (const char* name : {"icon-64.png", "icon-128.png"})
        icon.addPixmap(Pictures::load(name));
    return icon;
}

} // namespace

using FormLydranoAdresse::Lydrano;
using HIDReader::HID_Unit;

void createWindows(const BackendFactory& makeBackend)
{
    Lydrano = new FormLydranoAdresse::TLydrano;
    // Queued before the HID window's controller queues its first device scan:
    // the event loop shows the main window first, and the scan runs in the
    // wait of FormShow, not before it.
    QMetaObject::invokeMethod(Lydrano, &FormLydranoAdresse::TLydrano::showMainWindow, Qt::QueuedConnection);
    // The HID window does not keep the event loop running (WA_QuitOnClose is
    // off), so closing the main window ends the program also while it is shown.
    HID_Unit = new HIDReader::THID_Unit(makeBackend());
}

void destroyWindows()
{
    delete HID_Unit;
    HID_Unit = nullptr;
    delete Lydrano;
    Lydrano = nullptr;
}

int runWindows(const BackendFactory& makeBackend)
{
    createWindows(makeBackend);
    const int rc = QApplication::exec();
    destroyWindows();
    return rc;
}

int runApplication(int argc, char** argv, const BackendFactory& makeBackend)
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    // Decoded while the main window's controls are being made; the window
    // icon is needed at once.
    Pictures::Preload pictures({"logo.png", "exit.png"});
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral("LydranoK41_4_Adresse"));
    QApplication::setWindowIcon(windowIcon());
    return runWindows(makeBackend);
}

} // namespace Application
