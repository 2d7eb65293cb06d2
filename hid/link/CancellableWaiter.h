#pragma once
// The waiter of an exchange that the user starts and may cancel: the main
// window's read and write. Its pauses pump messages (PumpWaiter), so every
// handler of both windows runs in them: Cancel, close, list clicks, device
// changes, and even a second exchange, started inside the first once a
// Cancel has enabled the buttons again.
//
// Cancel and close set one flag, which each exchange clears as it starts
// (the window's CancelRequested). A cancelled exchange still runs while the
// user starts the next one in its pause, and that one clears the flag; so
// each running exchange keeps a mark of its own: one that starts while the
// flag is set marks every exchange around it cancelled first, and no inner
// exchange can undo the Cancel of one it runs inside.
//
//   outer starts (flag cleared), busy ... Cancel (flag set)
//     inner starts in a pause of outer: outer marked, flag cleared
//     inner answers and ends
//   outer's next stop query: cancelled, it stops
//
// A cancelled exchange stops where the exchange takes a stop (Waiter): before
// data report 0, or once the last data report is out. All of it runs on one
// thread, the one the exchanges pause on.

#include "hid/link/Waiter.h"

#include <cstdint>

namespace lydrano::link {

class CancellableWaiter;

// The exchanges that one cancel flag reaches, and how many may run at once.
class Cancellation {
public:
    // requested: the flag that Cancel and close set; it outlives this.
    // mostRunning: the deepest nesting let in (each level costs stack).
    constexpr Cancellation(bool& requested, int mostRunning) : requested_(requested), mostRunning_(mostRunning) {}
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Whether one more exchange may start now: fewer than mostRunning run.
    bool roomForOneMore() const;
    int running() const;

private:
    friend class CancellableWaiter;
    bool& requested_;
    const int mostRunning_;
    CancellableWaiter* innermost_ = nullptr; // the running ones form a stack
};

class CancellableWaiter : public PumpWaiter {
public:
    // Starts one exchange: marks those running cancelled when the flag is
    // set, then clears the flag. From here on no Cancel of this one is lost.
    explicit CancellableWaiter(Cancellation& cancellation);
    ~CancellableWaiter() override;
    CancellableWaiter(const CancellableWaiter&) = delete;
    CancellableWaiter& operator=(const CancellableWaiter&) = delete;

    // Cancel or close came since this exchange started (also one whose flag
    // an inner exchange has cleared since).
    bool cancelled() const { return cancelled_ || cancellation_.requested_; }
    bool stopRequested() override { return cancelled(); }

    // Handles messages until ready is true or this exchange is cancelled; at
    // least one pass. Between two tests it sleeps in the event dispatcher,
    // so a Cancel or a close is seen within 10 ms.
    void waitUntil(const bool& ready) const;

private:
    friend class Cancellation;
    Cancellation& cancellation_;
    CancellableWaiter* const outer_;
    const int depth_;
    bool cancelled_ = false;
};

} // namespace lydrano::link
