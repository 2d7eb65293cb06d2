#include "hid/link/CancellableWaiter.h"

#include "hid/link/MessagePump.h"

namespace lydrano::link {

namespace {

// The longest sleep of waitUntil between two tests.
constexpr uint16_t WaitSliceMs = 10;

} // namespace

bool Cancellation::roomForOneMore() const
{
    return running() < mostRunning_;
}

int Cancellation::running() const
{
    return innermost_ ? innermost_->depth_ : 0;
}

CancellableWaiter::CancellableWaiter(Cancellation& cancellation)
    : cancellation_(cancellation), outer_(cancellation.innermost_), depth_(cancellation.running() + 1)
{
    // The Cancel or close that let this one start applies to those still
    // running around it, whose exchanges go on in this one's pauses.
    if (cancellation_.requested_)
        for (CancellableWaiter* w = outer_; w; w = w->outer_)
            w->cancelled_ = true;
    cancellation_.requested_ = false;
    cancellation_.innermost_ = this;
}

CancellableWaiter::~CancellableWaiter()
{
    cancellation_.innermost_ = outer_;
}

void CancellableWaiter::waitUntil(const bool& ready) const
{
    link::MessagePump::processPending();
    while (!ready && !cancelled())
        link::MessagePump::msecDelay(WaitSliceMs);
}

} // namespace lydrano::link
