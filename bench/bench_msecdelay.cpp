// How much CPU the pacing wait costs: runs lydrano::link::MessagePump::msecDelay(1000) a few
// times, idle and with a 5 ms timer firing throughout, and prints the CPU time
// (user + system, getrusage) of each wait against its wall time; then 250
// pauses of 20 ms in a row, as a busy instrument makes the exchange wait,
// with the CPU time and the sleeps (voluntary context switches) per pause.
//
// On demand only (not a ctest test): build-X/bench/bench_msecdelay

#include "hid/link/MessagePump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long sleeps()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

void measurePauses(int rounds)
{
    constexpr int Pauses = 250;
    for (int i = 0; i < rounds; ++i) {
        const double cpuBefore = cpuMs();
        const long sleepsBefore = sleeps();
        QElapsedTimer wall;
        wall.start();
        for (int p = 0; p < Pauses; ++p)
            lydrano::link::MessagePump::msecDelay(20);
        const double cpu = cpuMs() - cpuBefore;
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        std::printf("%d pauses of 20 ms         wall %8.2f ms  cpu %7.2f ms  (%5.1f us and %4.2f sleeps a pause)\n",
                    Pauses, wallMs, cpu, 1000.0 * cpu / Pauses, double(sleeps() - sleepsBefore) / Pauses);
    }
}

void measure(const char* what, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        const double cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        lydrano::link::MessagePump::msecDelay(1000);
        const double cpu = cpuMs() - cpuBefore;
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        std::printf("%-28s wall %8.2f ms  cpu %7.2f ms  (%5.2f %% of a core)\n", what, wallMs, cpu,
                    100.0 * cpu / wallMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    measure("idle 1 s wait", 3);
    measurePauses(3);

    int ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    measure("1 s wait, 5 ms timer", 3);
    std::printf("timer events handled during the waits: %d\n", ticks);
    return 0;
}
