// The floors of the exchange figures: plain hidapi on the instrument, no Qt.
//
//   floor_hidapi busy PATH         sends data report 0 of a read, then fetches
//                                  the input report and sleeps 20 ms until the
//                                  instrument is no longer busy
//   floor_hidapi roundtrip PATH N  N times the transfers of one read that is
//                                  answered at once: data report 0, fetch,
//                                  follow-up 1, fetch, follow-up 2, fetch;
//                                  prints the median microseconds of a read
//                                  (after one read as a warm-up), as
//                                  inprocess does
//
// The reports are those the program sends (RawRead.h).

#include "bench/guest/RawRead.h"

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using namespace lydrano::bench::RawRead;

int busyLoop(hid_device* device)
{
    const Out data = readReport(0);
    hid_write(device, data.data(), data.size());
    In in;
    int polls = 0;
    const timespec pause{0, 20'000'000};
    for (;;) {
        fetch(device, in);
        ++polls;
        if (!busy(in))
            break;
        nanosleep(&pause, nullptr);
    }
    std::printf("polls %d\n", polls);
    return 0;
}

int roundTrips(hid_device* device, int n)
{
    In in;
    readOnce(device, in); // warm-up, as the program's side has one
    std::vector<double> us;
    for (int i = 0; i < n; ++i) {
        const auto start = std::chrono::steady_clock::now();
        readOnce(device, in);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("us_per_read %.1f\n", us[us.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || hid_init() != 0)
        return 2;
    hid_device* device = hid_open_path(argv[2]);
    if (!device) {
        std::fprintf(stderr, "floor_hidapi: cannot open %s\n", argv[2]);
        return 1;
    }
    int rc = 2;
    if (std::strcmp(argv[1], "busy") == 0)
        rc = busyLoop(device);
    else if (std::strcmp(argv[1], "roundtrip") == 0 && argc > 3)
        rc = roundTrips(device, std::atoi(argv[3]));
    hid_close(device);
    hid_exit();
    return rc;
}
