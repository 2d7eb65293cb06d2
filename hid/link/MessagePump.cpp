#include "hid/link/MessagePump.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include <atomic>

namespace MessagePump {

namespace {

// Receiver of the wake-up timers of the waits on this thread. The timer
// event only ends the dispatcher's sleep and notes that it came; the wait
// loop looks at the clock.
class Waker : public QObject {
public:
    int fired = 0; // wake-ups delivered so far, of any wait on this thread

protected:
    void timerEvent(QTimerEvent*) override { ++fired; }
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
// dispatcher until the next event or the wake-up just past the deadline; so
// a pause in which nothing else happens costs one sleep and one wake. Each
// wait has its own timer (on the stack, no allocation), so nested waits do
// not disturb each other. The timer is armed once for the whole pause: a
// pass that another event ended (an input report, a repaint) leaves it as
// it is, and it is armed again, for the time still left, only after a
// wake-up that came before the deadline (a nested wait's, or its own early).
void msecDelay(uint16_t ms)
{
    if (Clock* clock = installedClock.load()) {
        clock->delay(ms);
        return;
    }
    QElapsedTimer elapsed; // monotonic: a wait across midnight ends on time
    elapsed.start();
    QBasicTimer wake;
    Waker& w = waker();
    int armedAt = -1; // w.fired when the timer was last armed; -1: not armed
    do {
        if (armedAt != w.fired) {
            const qint64 left = qint64(ms) + 1 - elapsed.elapsed();
            wake.start(int(left > 0 ? left : 1), Qt::PreciseTimer, &w);
            armedAt = w.fired;
        }
        pass(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (elapsed.elapsed() <= ms);
}

} // namespace MessagePump
