#include "tests/support/VirtualTime.h"

#include <atomic>
#include <mutex>

namespace lydrano::testing {

using namespace link::MessagePump;

namespace {

// Atomic: lydrano-address's write --all pauses on several threads at once,
// and a test's virtual time counts the pauses of them all.
std::atomic<uint64_t> nowMs{0};

class CountingClock : public Clock {
public:
    void delay(uint16_t ms) override
    {
        processPending();
        nowMs += ms;
    }
};

// Never destroyed before the process ends, so no msecDelay under way on
// another thread is left with a dangling clock.
CountingClock counting;

std::mutex usersMutex;
int users = 0;            // VirtualTime objects alive; guarded by usersMutex
Clock* before = nullptr;  // the clock the first one replaced; guarded by usersMutex

} // namespace

VirtualTime::VirtualTime() : start_(nowMs)
{
    const std::lock_guard lock(usersMutex);
    if (users++ == 0)
        before = setClock(&counting);
}

VirtualTime::~VirtualTime()
{
    const std::lock_guard lock(usersMutex);
    if (--users == 0)
        setClock(before);
}

uint64_t VirtualTime::elapsedMs() const
{
    return nowMs - start_;
}

} // namespace lydrano::testing
