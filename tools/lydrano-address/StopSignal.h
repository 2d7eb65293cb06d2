#pragma once
// Ctrl+C during a transfer: the first SIGINT only raises a flag, which the
// device link's stop query reads, so that the transfer ends at its next pause,
// the device is closed and the program says what the instrument may hold.
// The handler is set for one signal only: a second Ctrl+C ends the program
// at once, as the system ends it, for a user who will not wait.

namespace StopSignal {

// Installs the handler for SIGINT.
void install();

// A SIGINT has arrived since install().
bool requested();

} // namespace StopSignal
