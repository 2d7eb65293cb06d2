#include "tools/lydrano-address/StopSignal.h"

#include <atomic>
#include <csignal>

namespace StopSignal {
namespace {

std::atomic<bool> raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

void onInterrupt(int)
{
    raised.store(true);
    std::signal(SIGINT, SIG_DFL); // the next Ctrl+C is the system's
}

} // namespace

void install()
{
    std::signal(SIGINT, onInterrupt);
}

bool requested()
{
    return raised.load();
}

} // namespace StopSignal
