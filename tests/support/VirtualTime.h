#pragma once
// Test doubles for time: the waits of a test that count their milliseconds
// instead of waiting them, so that a test of 300 busy polls or of the
// start-up wait takes no real time.
//
//   * lydrano::testing::VirtualTime, the pump's clock (lydrano::link::MessagePump::setClock):
//     while one lives, every msecDelay(ms), on any thread, makes one pass of
//     the pump and counts ms.
//   * lydrano::testing::VirtualClock, an exchange's waiter: each pause makes one pass
//     of the pump and counts its milliseconds, and the pauses.

#include "hid/link/MessagePump.h"
#include "hid/link/Waiter.h"

#include <cstdint>

namespace lydrano::testing {

// Objects nest and need not end in the order they were made: time is
// virtual while any lives, and every one counts all the time that passed
// since it was made, on every thread. The clock that was set before the
// first is set again when the last ends.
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

} // namespace lydrano::testing

namespace lydrano::testing {

// Time that passes only when the exchange pauses: each pause handles the
// pending events once and adds its milliseconds to elapsedMs().
class VirtualClock : public link::Waiter {
public:
    void pause(uint16_t ms) override
    {
        link::MessagePump::processPending();
        elapsedMs_ += ms;
        ++pauses_;
    }

    uint64_t elapsedMs() const { return elapsedMs_; }
    int pauses() const { return pauses_; }

private:
    uint64_t elapsedMs_ = 0;
    int pauses_ = 0;
};

} // namespace lydrano::testing
