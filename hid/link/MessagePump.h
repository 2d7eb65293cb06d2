#pragma once
// Waiting while the windows stay alive. Both windows wait only through these,
// so every handler (Cancel, close, device changes, report hand-overs) can run
// in the middle of an operation.

#include <cstdint>

namespace lydrano::link::MessagePump {

// One pass of the message pump: handles every queued event and returns.
void processPending();

// Handles events until more than ms milliseconds of monotonic time have
// passed since the call; at least one pass also for ms = 0. Between events it
// sleeps in the event dispatcher until the next event or the deadline, so the
// wait costs next to no CPU; every event is handled as it arrives. On
// another thread than the main one it handles that thread's events, and
// needs the event dispatcher that a QThread has (without one it would spin).
void msecDelay(uint16_t ms);

// The pump's clock: what msecDelay does with its milliseconds. With none set
// msecDelay waits them on the monotonic clock as said above; a clock that is
// set takes the msecDelay calls of every thread in its place (a clock that
// counts the time instead of waiting it, for one).
class Clock {
public:
    virtual ~Clock() = default;
    // Lets ms milliseconds pass, handling events as msecDelay does.
    virtual void delay(uint16_t ms) = 0;
};

// Sets the clock that msecDelay hands its milliseconds to; nullptr brings the
// monotonic wait back. Returns the clock set before. The clock must outlive
// every msecDelay call that may reach it, on any thread.
Clock* setClock(Clock* clock);

} // namespace lydrano::link::MessagePump
