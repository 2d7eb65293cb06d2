#pragma once
// Ctrl+C (SIGINT) and SIGTERM during a transfer: the first only raises a
// flag, which the device link's stop query reads, so that the transfer ends
// where it may (before a command's first data report, or after its last),
// the device is closed and the program says what the instrument may hold.
// A second one ends the program at once, for a user who will not wait; it
// says so first, and, while the data reports of any write are under way
// (write --all writes several instruments at once), that an instrument may
// now hold old and new lines mixed.

namespace lydrano::address_tool::StopSignal {

// Installs the handler for SIGINT and SIGTERM.
void install();

// A stop signal has arrived since install().
bool requested();

// Whether the first stop signal was SIGTERM (not Ctrl+C).
bool terminated();

// Told by the device links, from any thread, true when a write's data
// reports start and false once they are all out (Waiter::sendingDataReports):
// the writes whose data reports are under way are counted, and while any
// is, a second signal says that an instrument may hold old and new lines.
void sendingDataReports(bool underWay);

// The writes whose data reports are under way now.
int writesSending();

} // namespace lydrano::address_tool::StopSignal
