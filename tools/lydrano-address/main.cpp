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

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    StopSignal::install();

    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    DeviceLink link(hidplatform::createSystemBackend(), &StopSignal::requested, &StopSignal::sendingDataReports,
                    &hidplatform::createSystemBackend);
    CliRunner runner(link, {out, err, &in}, [] {
        return StopSignal::terminated() ? StopCause{QStringLiteral("SIGTERM"), ExitStatus::Terminated} : StopCause{};
    });
    return code(runner.run(args));
}
