#pragma once
// The demo's command line: faults of its virtual instrument, so that every
// state of the program can be seen without hardware. The real program has no
// command-line options; these are the demo's only.
//
//   LydranoDemo --busy-polls 100 --second-instrument
//
// Pure: parsing is table-tested.

#include <QString>
#include <QStringList>

#include <optional>

namespace lydrano::demo {

struct Options {
    // The instrument answers busy to this many fetches after each report it
    // takes; the program polls every 20 ms, at most 300 times a report.
    int busyPolls = 0;
    // Every answer echoes FF FF (the instrument's error answer).
    bool ffFf = false;
    // Seconds after the start at which the instrument is unplugged; 0: never.
    int unplugAfterSeconds = 0;
    // A second instrument, a Tormel7 with a header of its own.
    bool secondInstrument = false;
    bool help = false;
};

// Parses the arguments after the program name. On a mistake: no value, and
// *error says what is wrong.
std::optional<Options> parseOptions(const QStringList& args, QString* error);

extern const char* const UsageText;

} // namespace lydrano::demo
