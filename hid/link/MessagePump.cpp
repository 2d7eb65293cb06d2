#include "hid/link/MessagePump.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <vector>

namespace lydrano::link::MessagePump {

namespace {

// Receiver of the wake-up timers of the waits on this thread. The timer
// event only ends the dispatcher's sleep and notes whose timer it was; each
// wait looks for its own after every pass (nested waits run inside a pass of
// the wait around them, so several may have fired before that one looks).
class Waker : public QObject {
public:
    // Whether timer id has fired since the last call for it; forgets it.
    bool takeFired(int id) { return std::erase(fired_, id) > 0; }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        // Once per timer: a wait held up in a nested one (a modal box) has
        // its timer fire again and again meanwhile.
        if (std::find(fired_.begin(), fired_.end(), event->timerId()) == fired_.end())
            fired_.push_back(event->timerId());
    }

private:
    std::vector<int> fired_; // a few at most: one per wait on the stack
};

Waker& waker()
{
    thread_local Waker instance;
    return instance;
}

// One pass. Inside the handler of a queued call (the start-up's showing of
// the main window, for one), processEvents alone would leave the calls queued
// before it waiting: the dispatcher takes up posted events again only once
// something new is posted. sendPostedEvents hands them out first.
void pass(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(flags);
}

// Atomic: lydrano-address's write --all pauses on several threads at once.
std::atomic<Clock*> installedClock{nullptr};

} // namespace

Clock* setClock(Clock* clock)
{
    return installedClock.exchange(clock);
}

void processPending()
{
    pass(QEventLoop::AllEvents);
}

// Each pass handles what is pending and, when nothing is, sleeps in the
// dispatcher until the next event or the wait's own wake-up; so a pause in
// which nothing else happens costs one sleep and one wake. Each wait has its
// own timer (on the stack, no allocation), so nested waits do not disturb
// each other. The timer is armed once, for ms + 1, and the wait ends at the
// pass in which it fired: the dispatcher fires a timer no earlier than its
// interval after the arming, which came after the call, on the monotonic
// clock (a wait across midnight ends on time). A pass that another event
// ended (an input report, a repaint, a nested wait) leaves it armed.
//
// So the wait reads no clock of its own: where the system cannot serve a
// clock read without a system call (a guest without a stable time stamp
// counter), each read costs about as much as the rest of a quiet pass, and
// the dispatcher reads the clock for its timers anyway.
void msecDelay(uint16_t ms)
{
    if (Clock* clock = installedClock.load()) {
        clock->delay(ms);
        return;
    }
    QBasicTimer wake;
    Waker& w = waker();
    wake.start(int(ms) + 1, Qt::PreciseTimer, &w);
    // However the wait ends (a handler may throw through the pass), no note
    // of its timer is left for a later timer that gets the same id.
    struct Forget {
        Waker& w;
        const int id;
        ~Forget() { w.takeFired(id); }
    } forget{w, wake.timerId()};
    do
        pass(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    while (!w.takeFired(forget.id));
}

} // namespace lydrano::link::MessagePump
