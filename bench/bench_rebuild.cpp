// What a registry rebuild costs with many devices, on the sim backend, and
// where the time goes: for N armed devices (each with a reader thread, as the
// HID window's default report handler arms every listed device) the median
// over several rounds of
//
//   one by one  destroying every handed-out device object in turn (each
//               waits for its reader to stop)
//   give back   the same through destroyDevices, as the registry does it
//   hand out    checkOutNext until none is left (each new object's reader starts)
//   rescan      the controller's scan that finds no change
//   registry    DeviceRegistry::rebuild, both of the above and the listing
//   window      rescan + HidCtlDeviceChange of the HID window, as the guest
//               benchmark (bench/guest/inprocess rebuild) times it
//   threads     the reader pool's threads after all that (no more than the
//               readers that ever ran at once, N, when stopped threads are
//               taken again rather than new ones made)
//
// On demand only (not a ctest test):
//   QT_QPA_PLATFORM=offscreen build-X/bench/bench_rebuild [N ...]   (default 100 200)

#include "hid/HIDReader.h"
#include "hid/platform/ReaderPool.h"
#include "hid/platform/sim/SimBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

using lydrano::platform::HidDevice;

namespace {

constexpr int Rounds = 21;

const HidDevice::DataHandler ignore = [](HidDevice*, uint8_t, const uint8_t*, uint16_t) {};

std::unique_ptr<lydrano::platform::SimBackend> simDevices(int n)
{
    auto backend = std::make_unique<lydrano::platform::SimBackend>();
    for (int i = 0; i < n; ++i)
        backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = QStringLiteral("ZENOlite K41"),
                       .serial = QString::number(i)});
    return backend;
}

// The median of Rounds runs of step, in ms; between runs the event loop runs
// briefly, as it does between two device changes.
double medianMs(const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer wall;
        wall.start();
        step();
        ms.push_back(double(wall.nsecsElapsed()) / 1e6);
        QTest::qWait(5);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void controllerPhases(int n)
{
    lydrano::platform::HidController ctl(simDevices(n));
    ctl.rescan();
    ctl.setOnDeviceData(ignore);
    std::vector<std::unique_ptr<HidDevice>> out;
    std::vector<double> ms[3]; // hand out, one by one, give back
    const auto timed = [](std::vector<double>& into, const std::function<void()>& step) {
        QElapsedTimer wall;
        wall.start();
        step();
        into.push_back(double(wall.nsecsElapsed()) / 1e6);
        QTest::qWait(5); // the readers settle in their reads or park
    };
    const auto handOut = [&] {
        while (auto device = ctl.checkOutNext())
            out.push_back(std::move(device));
    };
    for (int round = 0; round < Rounds; ++round) {
        timed(ms[0], handOut);
        timed(ms[1], [&] { out.clear(); });
        handOut();
        QTest::qWait(5);
        timed(ms[2], [&] { lydrano::platform::destroyDevices(std::exchange(out, {})); });
    }
    for (auto& v : ms)
        std::sort(v.begin(), v.end());
    std::printf("%4d devices  hand out %6.2f ms  one by one %6.2f ms  give back %6.2f ms  rescan %6.2f ms", n,
                ms[0][Rounds / 2], ms[1][Rounds / 2], ms[2][Rounds / 2], medianMs([&] { ctl.rescan(); }));
}

double registryRebuild(int n)
{
    lydrano::link::DeviceRegistry registry(simDevices(n));
    registry.setReportHandler(ignore);
    registry.HidCtl->rescan();
    registry.rebuild();
    return medianMs([&] { registry.rebuild(); });
}

double windowRebuild(int n)
{
    HIDReader::THID_Unit unit(simDevices(n));
    if (!QTest::qWaitFor([&] { return unit.MatchingDevices.size() == n; }, 30000))
        return -1;
    return medianMs([&] {
        unit.HidCtl->rescan();
        unit.HidCtlDeviceChange(nullptr);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, QByteArray(argv[i]).toInt()));
    if (counts.empty())
        counts = {100, 200};
    for (int n : counts) {
        controllerPhases(n);
        std::printf("  registry %7.2f ms  window %7.2f ms  threads %d\n", registryRebuild(n), windowRebuild(n),
                    lydrano::platform::ReaderPool::threads());
        std::fflush(stdout);
    }
    return 0;
}
