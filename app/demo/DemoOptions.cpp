/*
 * Holds the demo's help text and turns its command line into an Options value. Arguments are read
 * from left to right, and an option with a number also uses up the argument after it. The first
 * mistake ends the parsing with a message in *error and no options.
 */
#include "app/demo/DemoOptions.h"

namespace lydrano::demo {

const char* const UsageText = R"(usage: LydranoDemo [options]
The program with a virtual ZENOlite instrument plugged in, holding a sample
header. The options make the instrument misbehave, to show the program's
other states:

  --busy-polls N        answer busy to N polls after each report (20 ms each):
                        100 keeps a transfer busy for about 2 s per report, so
                        that Cancel can be tried; 300 or more: the instrument
                        never gets ready and the transfer fails
  --ff-ff               answer every command with FF FF, the instrument's error
                        answer: a read ends in " Error !", a write in " Fehler !"
  --unplug-after S      unplug the instrument S seconds after the start; in the
                        middle of a transfer (with --busy-polls) that is the
                        "USB Error" dialog, else the instrument leaves the list
                        ("No connected device found!")
  --second-instrument   plug in a second instrument, a Tormel7
  --help                show this text
)";

namespace {

// A whole number from min to max.
std::optional<int> number(const QString& text, int min, int max)
{
    // ok is needed because toInt also returns 0 for text that is no number or does not fit an int,
    // and 0 can be within the range.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

// args must not include the program's name, which would be refused as an unknown option. error
// must not be null, and is written only on failure. A repeated option keeps its last number, and
// --help does not stop the parsing, so a mistake after it is still reported.
std::optional<Options> parseOptions(const QStringList& args, QString* error)
{
    Options options;
    for (qsizetype n = 0; n < args.size(); ++n) {
        const QString& arg = args[n];
        if (arg == u"--ff-ff") {
            options.ffFf = true;
        } else if (arg == u"--second-instrument") {
            options.secondInstrument = true;
        } else if (arg == u"--help" || arg == u"-h") {
            options.help = true;
        } else if (arg == u"--busy-polls" || arg == u"--unplug-after") {
            if (n + 1 == args.size()) {
                *error = arg + QStringLiteral(" needs a number");
                return std::nullopt;
            }
            const bool busy = arg == u"--busy-polls";
            // The increment moves n onto the number, so the loop goes on behind it and args[n]
            // below is the refused text, while arg still names the option. "--busy-polls --help"
            // thus fails with "--help" as the number. Unplugging starts at 1, since 0 stands for
            // none.
            const std::optional<int> value = number(args[++n], busy ? 0 : 1, busy ? 100000 : 86400);
            if (!value) {
                *error = arg + QStringLiteral(": not a number in range: ") + args[n];
                return std::nullopt;
            }
            (busy ? options.busyPolls : options.unplugAfterSeconds) = *value;
        } else {
            *error = QStringLiteral("unknown option: ") + arg;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace lydrano::demo
