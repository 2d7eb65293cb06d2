// A point of reference for the program's memory, not a floor: its main
// window's form alone, made as the program makes it (huge pages declined;
// controls, design fonts, pictures, scaling, start lines), shown after the
// same 500 ms wait, with no HID window, no device layer and no instrument.
// The program's figure over this one is what its device side holds; this
// one over the floor window is what the form holds.

#include "app/FormLydranoAdresse.h"
#include "app/startup/ProcessMemory.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

int main(int argc, char** argv)
{
    lydrano::windows::ProcessMemory::declineHugePages();
    QApplication app(argc, argv);
    FormLydranoAdresse::TLydrano form;
    QEventLoop wait;
    QTimer::singleShot(501, &wait, &QEventLoop::quit);
    wait.exec();
    form.show();
    return app.exec();
}
