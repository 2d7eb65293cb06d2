#pragma once
// What the command exchange does while an instrument is busy, and who may
// stop it. The exchange pauses 20 ms after every busy answer; what a pause
// is belongs to the caller:
//
//   * PumpWaiter, the program's: lydrano::link::MessagePump::msecDelay, so that every
//     handler of both windows runs in the pause (Cancel, close, list clicks,
//     device changes, report hand-overs, even a nested exchange), plus an
//     optional stop query (lydrano-address's Ctrl+C). The main window's read
//     and write pause through CancellableWaiter, a PumpWaiter that stops on
//     Cancel and close (CancellableWaiter.h);
//   * a waiter of the caller's own, where a pause is to be counted rather
//     than waited (tests, the fuzz target), so that 300 busy polls take no
//     real time.

#include "hid/link/MessagePump.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace lydrano::link {

class Waiter {
public:
    virtual ~Waiter() = default;

    // Lets ms milliseconds pass. May run any handler of the program; whatever
    // it throws ends the exchange as failed (Failure::WaitFailed).
    virtual void pause(uint16_t ms) = 0;

    // Asked before data report 0 and, once the command's last data report
    // is out, before every follow-up request and after every pause. Once
    // true the exchange sends nothing more and ends as failed
    // (Failure::Stopped before anything was sent, StoppedUnanswered after).
    // Not asked between the data reports of one command: those all go out,
    // since an instrument that stores each as it comes would otherwise keep
    // part of a write. A throw here ends it as Failure::WaitFailed.
    virtual bool stopRequested() { return false; }

    // Told true when data report 0 of a command with more than one goes out,
    // and false once the last is out or the exchange ended before it: while
    // true a stop is not taken, and the instrument may hold part of the
    // command.
    virtual void sendingDataReports(bool /*underWay*/) {}
};

// The program's waiter: the pacing wait of both windows, an optional stop
// query and an optional listener to sendingDataReports.
class PumpWaiter : public Waiter {
public:
    using StopQuery = std::function<bool()>;
    using SendingListener = std::function<void(bool underWay)>;
    explicit PumpWaiter(StopQuery stop = {}, SendingListener sending = {})
        : stop_(std::move(stop)), sending_(std::move(sending))
    {
    }

    void pause(uint16_t ms) override { link::MessagePump::msecDelay(ms); }
    bool stopRequested() override { return stop_ && stop_(); }
    void sendingDataReports(bool underWay) override
    {
        if (sending_)
            sending_(underWay);
    }

private:
    StopQuery stop_;
    SendingListener sending_;
};

} // namespace lydrano::link
