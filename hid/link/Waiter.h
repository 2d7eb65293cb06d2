#pragma once
// What the command exchange does while an instrument is busy, and who may
// stop it. The exchange pauses 20 ms after every busy answer; what a pause
// is belongs to the caller:
//
//   * PumpWaiter, the program's: MessagePump::msecDelay, so that every
//     handler of both windows runs in the pause (Cancel, close, list clicks,
//     device changes, report hand-overs, even a nested exchange), plus an
//     optional stop query (lydrano-address's Ctrl+C). The main window's read
//     and write are waiters of their own that pause the same way and stop
//     on Cancel and close;
//   * VirtualClock, for tests and the fuzz target: one pass of the pump and
//     the pause counted, not waited, so 300 busy polls take no real time.

#include "hid/link/MessagePump.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace hidlink {

class Waiter {
public:
    virtual ~Waiter() = default;

    // Lets ms milliseconds pass. May run any handler of the program; whatever
    // it throws ends the exchange as failed (Failure::WaitFailed).
    virtual void pause(uint16_t ms) = 0;

    // Asked before every output report and after every pause; once true the
    // exchange sends nothing more and ends as failed (Failure::Stopped). A
    // throw here ends it as Failure::WaitFailed.
    virtual bool stopRequested() { return false; }
};

// The program's waiter: the pacing wait of both windows and an optional stop query.
class PumpWaiter : public Waiter {
public:
    using StopQuery = std::function<bool()>;
    explicit PumpWaiter(StopQuery stop = {}) : stop_(std::move(stop)) {}

    void pause(uint16_t ms) override { MessagePump::msecDelay(ms); }
    bool stopRequested() override { return stop_ && stop_(); }

private:
    StopQuery stop_;
};

// Time that passes only when the exchange pauses: each pause handles the
// pending events once and adds its milliseconds to elapsedMs().
class VirtualClock : public Waiter {
public:
    void pause(uint16_t ms) override
    {
        MessagePump::processPending();
        elapsedMs_ += ms;
        ++pauses_;
    }

    uint64_t elapsedMs() const { return elapsedMs_; }
    int pauses() const { return pauses_; }

private:
    uint64_t elapsedMs_ = 0;
    int pauses_ = 0;
};

} // namespace hidlink
