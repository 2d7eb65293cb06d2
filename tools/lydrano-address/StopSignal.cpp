#include "tools/lydrano-address/StopSignal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace lydrano::address_tool::StopSignal {
namespace {

std::atomic<int> first{0}; // the first stop signal's number, 0 before one came
std::atomic<int> sending{0}; // writes whose data reports are under way
static_assert(std::atomic<int>::is_always_lock_free, "the flags are read and set in a signal handler");

// Only calls that are safe in a signal handler: write(2), std::_Exit, std::signal.
void say(const char* text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onStop(int signal)
{
    std::signal(signal, onStop); // where the system resets the handler at delivery
    int none = 0;
    if (first.compare_exchange_strong(none, signal))
        return;
    say(sending.load() > 0 ? "lydrano-address: stopped at once, in the middle of a write: the instrument may "
                             "hold old and new lines mixed; write it again\n"
                           : "lydrano-address: stopped at once\n");
    std::_Exit(128 + signal);
}

} // namespace

void install()
{
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
}

bool requested()
{
    return first.load() != 0;
}

bool terminated()
{
    return first.load() == SIGTERM;
}

void sendingDataReports(bool underWay)
{
    sending.fetch_add(underWay ? 1 : -1);
}

int writesSending()
{
    return sending.load();
}

} // namespace lydrano::address_tool::StopSignal
