#pragma once
// Ctrl+C (SIGINT) and SIGTERM during a transfer: the first only raises a
// flag, which the device link's stop query reads, so that the transfer ends
// where it may (before a command's first data report, or after its last),
// the device is closed and the program says what the instrument may hold.
// A second one ends the program at once, for a user who will not wait; it
// says so first, and, while a write's data reports are under way, that the
// instrument may now hold old and new lines mixed.

namespace StopSignal {

// Installs the handler for SIGINT and SIGTERM.
void install();

// A stop signal has arrived since install().
bool requested();

// Whether the first stop signal was SIGTERM (not Ctrl+C).
bool terminated();

// Set by the device link while a write's data reports are under way: a
// second signal then says that the instrument may hold old and new lines.
void setWriteUnderWay(bool underWay);

} // namespace StopSignal
