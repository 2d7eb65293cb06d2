#pragma once
// The exit statuses of lydrano-address, listed in its --help and man page.
// 1 is left to the runtime (a crash, an exception Qt reports), so that a
// script can tell the program's own answers from an accident. A stop by
// Ctrl+C answers 130, a SIGTERM 143: what a shell reports for a command
// that the signal ended.

namespace lydrano::address_tool {

enum class ExitStatus : int {
    Ok = 0,             // everything asked for was done (and verified)
    Usage = 2,          // bad command line, or the instrument to use is not clear
    NoInstrument = 3,   // no instrument connected, or none matches --device
    AccessRefused = 4,  // this user may not open the instrument
    LineRefused = 5,    // a line or header file the rules refuse; nothing was written
    TransferFailed = 6, // the read or write itself failed
    NotVerified = 7,    // written, but the read-back failed or differs
    FileError = 8,      // --file could not be read or --output not written
    Interrupted = 130,  // Ctrl+C stopped a read or write (128 + SIGINT)
    Terminated = 143,   // SIGTERM stopped it (128 + SIGTERM)
};

constexpr int code(ExitStatus status) { return static_cast<int>(status); }

} // namespace lydrano::address_tool
