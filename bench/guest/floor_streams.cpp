// The floor of what the read with many instruments listed adds: taking the
// other instruments' input reports alone, the cheapest way hidraw allows, in
// one thread with no Qt. Every 200 ms (on the same clock grid the program's
// readers use) it reads each node until it has nothing more; hidraw gives
// one report per read().
//
//   floor_streams MS NODE...   for MS ms of wall time; prints its CPU time
//                              (cpu_ms) and the reports it took (reports)

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const auto wall = std::chrono::milliseconds(std::atol(argv[1]));
    std::vector<int> nodes;
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            std::fprintf(stderr, "floor_streams: cannot open %s\n", argv[i]);
            return 1;
        }
        nodes.push_back(fd);
    }
    using Clock = std::chrono::steady_clock;
    constexpr auto Pause = std::chrono::milliseconds(200);
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto end = Clock::now() + wall;
    std::array<unsigned char, 1 + 16384> buf{};
    long reports = 0;
    while (Clock::now() < end) {
        std::this_thread::sleep_until(Clock::time_point((Clock::now().time_since_epoch() / Pause + 1) * Pause));
        for (const int fd : nodes)
            while (::read(fd, buf.data(), buf.size()) > 0)
                ++reports;
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double ms = double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    std::printf("cpu_ms %.2f\nreports %ld\n", ms, reports);
    return 0;
}
