#include "app/Application.h"

#include "app/startup/FontWarmUp.h"
#include "app/FormLydranoAdresse.h"
#include "app/Pictures.h"
#include "app/platform/RegexJit.h"
#include "app/startup/ProcessMemory.h"
#include "app/startup/WaylandBuffers.h"
#include "hid/HIDReader.h"

#include <QApplication>
#include <QIcon>

namespace lydrano::windows::Application {

namespace {

QIcon windowIcon()
{
    QIcon icon;
    for (const char* name : {"icon-64.png", "icon-128.png"})
        icon.addPixmap(windows::Pictures::load(name));
    return icon;
}

} // namespace

using FormLydranoAdresse::Lydrano;
using HIDReader::HID_Unit;

void createWindows(const BackendFactory& makeBackend)
{
    Lydrano = new FormLydranoAdresse::TLydrano(nullptr, FormLydranoAdresse::TLydrano::Build::InShowingWait);
    // Queued before the HID window's controller queues its first device scan:
    // the event loop shows the main window first, and the scan runs in the
    // wait of FormShow, not before it. So does the window icon.
    QMetaObject::invokeMethod(Lydrano, &FormLydranoAdresse::TLydrano::showMainWindow, Qt::QueuedConnection);
    QMetaObject::invokeMethod(qApp, [] { QApplication::setWindowIcon(windowIcon()); }, Qt::QueuedConnection);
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
    // The queued showing (FormShow with its wait, which handles the messages
    // itself) is handed out before the application's loop starts: that loop
    // first makes the accessibility bridge, which connects to the session
    // bus, and the window need not wait for that to appear.
    QCoreApplication::sendPostedEvents();
    const int rc = QApplication::exec();
    destroyWindows();
    return rc;
}

int runApplication(int argc, char** argv, const BackendFactory& makeBackend)
{
    // First of all: a huge page taken before the call stays.
    windows::ProcessMemory::declineHugePages();
    windows::RegexJit::configure();
    windows::WaylandBuffers::declineOpenGl();
    windows::FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral("LydranoK41_4_Adresse"));
    return runWindows(makeBackend);
}

} // namespace lydrano::windows::Application
