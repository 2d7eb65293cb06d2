#pragma once
// Waiting while the windows stay alive. Both windows wait only through these,
// so every handler (Cancel, close, device changes, report hand-overs) can run
// in the middle of an operation.

#include <cstdint>

namespace MessagePump {

// One pass of the message pump: handles every queued event and returns.
void processPending();

// Handles events until more than ms milliseconds of monotonic time have
// passed since the call; at least one pass also for ms = 0. Between events it
// sleeps in the event dispatcher until the next event or the deadline, so the
// wait costs next to no CPU; every event is handled as it arrives. On
// another thread than the main one it handles that thread's events, and
// needs the event dispatcher that a QThread has (without one it would spin).
void msecDelay(uint16_t ms);

// For tests: while an object of this class lives, msecDelay(ms) makes one
// pass of the pump and counts ms of virtual time instead of waiting, so a
// test of 300 busy polls or of the start-up wait takes no real time. The
// program never makes one. Objects nest; the outermost one ends it.
class VirtualTime {
public:
    VirtualTime();
    ~VirtualTime();
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    // Milliseconds counted since this object was made.
    uint64_t elapsedMs() const;

private:
    uint64_t start_;
};

} // namespace MessagePump
