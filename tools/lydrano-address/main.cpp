// lydrano-address: reads and writes the address header of the instruments on
// the system's HID devices. A Qt Core program without an event loop of its
// own: the device link's waits handle the events it needs (device change
// reports) while an instrument is busy.

#include "tools/lydrano-address/CliRunner.h"
#include "tools/lydrano-address/DeviceLink.h"
#include "hid/platform/HidBackend.h"
#include "tools/lydrano-address/StopSignal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace lydrano::address_tool;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    lydrano::address_tool::StopSignal::install();

    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    DeviceLink link(lydrano::platform::createSystemBackend(), &lydrano::address_tool::StopSignal::requested, &lydrano::address_tool::StopSignal::sendingDataReports,
                    &lydrano::platform::createSystemBackend);
    CliRunner runner(link, {out, err, &in}, [] {
        return lydrano::address_tool::StopSignal::terminated() ? StopCause{QStringLiteral("SIGTERM"), ExitStatus::Terminated} : StopCause{};
    });
    return code(runner.run(args));
}
