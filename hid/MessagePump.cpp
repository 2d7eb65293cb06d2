#include "MessagePump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace MessagePump {

void processPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void msecDelay(uint16_t ms)
{
    QElapsedTimer elapsed; // monotonic: a wait across midnight ends on time
    elapsed.start();
    processPending();
    if (elapsed.elapsed() > ms)
        return;
    // A precise single-shot timer just past the deadline wakes the dispatcher
    // when no other event comes first.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    while (elapsed.elapsed() <= ms) {
        const qint64 left = ms - elapsed.elapsed() + 1;
        wake.start(static_cast<int>(left > 0 ? left : 1));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace MessagePump
