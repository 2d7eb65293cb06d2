// The demo program: the same application as LydranoK41_4_Adresse, on the sim
// backend with a virtual ZENOlite instrument plugged in (DemoInstrument.h),
// whose faults its options set (DemoOptions.h; --help lists them).

#include "app/Application.h"
#include "app/demo/DemoInstrument.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList args;
    for (int n = 1; n < argc; ++n)
        args << QString::fromLocal8Bit(argv[n]);
    QString error;
    const std::optional<lydrano::demo::Options> options = lydrano::demo::parseOptions(args, &error);
    if (!options) {
        std::fprintf(stderr, "LydranoDemo: %s\n%s", qPrintable(error), lydrano::demo::UsageText);
        return 2;
    }
    if (options->help) {
        std::fputs(lydrano::demo::UsageText, stdout);
        return 0;
    }
    // The instruments outlive the windows and their backend. The options are
    // the demo's; the application gets the program name alone.
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    int appArgc = 1;
    return lydrano::windows::Application::runApplication(appArgc, argv,
                                       [&] { return lydrano::demo::makeBackend(instruments, *options); });
}
