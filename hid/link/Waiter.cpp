/*
 * Pauses that handle events, one by waiting, the other by counting.
 */
#include "Waiter.h"

#include "MessagePump.h"

namespace hidlink {

void PumpWaiter::pause(uint16_t ms)
{
    MessagePump::msecDelay(ms);
}

void VirtualClock::pause(uint16_t ms)
{
    MessagePump::processPending();
    // Counted after the pass: a throwing handler leaves both totals unchanged.
    elapsedMs_ += ms;
    ++pauses_;
}

} // namespace hidlink
