// The figures measured inside one process, on the program's own HID window:
//
//   inprocess roundtrip NAME N   N reads (SendCommand 0x0120 without payload)
//                                of the instrument listed as NAME, on the
//                                system backend; prints the median
//                                microseconds of a read (a read the host
//                                preempted weighs no more than any other)
//   inprocess interleaved NAME N N pairs of reads of that instrument: one
//                                through SendCommand, one by plain hidapi on
//                                a handle of its own (the floor's read,
//                                RawRead.h), in turn, the side that goes
//                                first alternating; prints the median of each
//                                side and the median of the ratios within
//                                the pairs. Both sides meet the same moment
//                                of the machine, so its drift between runs
//                                cancels out.
//   inprocess rebuild N          the work of one device change with N
//                                simulated devices plugged in: a rescan of
//                                the controller and the registry's rebuild
//                                (HidCtlDeviceChange); prints the median of
//                                several in milliseconds
//
// Runs on whatever Qt platform the environment names (offscreen will do).

#include "bench/guest/RawRead.h"
#include "hid/HIDReader.h"
#include "hid/platform/sim/SimBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

using HIDReader::THID_Unit;

namespace {

struct Counter : QObject {
    int frames = 0;
    void onData(QObject*) { ++frames; }
};

int roundTrips(const QString& name, int n)
{
    THID_Unit unit(lydrano::platform::createSystemBackend());
    if (!QTest::qWaitFor([&] { return unit.MatchingDevices.contains(name); }, 30000)) {
        std::fprintf(stderr, "inprocess: %s not listed\n", qPrintable(name));
        return 1;
    }
    if (!unit.SelectDevice(name))
        return 1;
    Counter counter;
    unit.OnData = lydrano::hid::TNotifyEvent(&counter, &Counter::onData);
    std::vector<uint8_t> payload(1025, 0);
    unit.SendCommand(0x0120, payload, 0); // warm-up
    std::vector<double> us;
    QElapsedTimer wall;
    for (int i = 0; i < n; ++i) {
        wall.start();
        unit.SendCommand(0x0120, payload, 0);
        us.push_back(double(wall.nsecsElapsed()) / 1000.0);
    }
    const bool ok = counter.frames == n + 1 && unit.FrameLength == 2 * 63 + 6;
    std::sort(us.begin(), us.end());
    std::printf("us_per_read %.1f\n", us[us.size() / 2]);
    return ok ? 0 : 1;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double microseconds(const std::function<void()>& step)
{
    QElapsedTimer wall;
    wall.start();
    step();
    return double(wall.nsecsElapsed()) / 1000.0;
}

int interleaved(const QString& name, int n)
{
    THID_Unit unit(lydrano::platform::createSystemBackend());
    if (!QTest::qWaitFor([&] { return unit.MatchingDevices.contains(name); }, 30000) || !unit.SelectDevice(name))
        return 1;
    hid_device* raw = hid_open_path(unit.CurrentDevice->path().c_str());
    if (!raw) {
        std::fprintf(stderr, "inprocess: cannot open %s by hidapi\n", unit.CurrentDevice->path().c_str());
        return 1;
    }
    Counter counter;
    unit.OnData = lydrano::hid::TNotifyEvent(&counter, &Counter::onData);
    std::vector<uint8_t> payload(1025, 0);
    lydrano::bench::RawRead::In in;
    const auto program = [&] { unit.SendCommand(0x0120, payload, 0); };
    const auto floor = [&] { lydrano::bench::RawRead::readOnce(raw, in); };
    program(); // a warm-up read on each side
    floor();
    std::vector<double> us[2], ratios;
    for (int i = 0; i < n; ++i) {
        double p = 0, f = 0;
        if (i % 2) {
            p = microseconds(program);
            f = microseconds(floor);
        } else {
            f = microseconds(floor);
            p = microseconds(program);
        }
        us[0].push_back(f);
        us[1].push_back(p);
        ratios.push_back(p / f);
    }
    hid_close(raw);
    const bool ok = counter.frames == n + 1 && unit.FrameLength == 2 * 63 + 6 && in[3] == 63;
    std::printf("us_per_read %.1f\nfloor_us_per_read %.1f\nratio_median %.4f\n", medianOf(us[1]), medianOf(us[0]),
                medianOf(ratios));
    return ok ? 0 : 1;
}

int rebuild(int n)
{
    auto backend = std::make_unique<lydrano::platform::SimBackend>();
    for (int i = 0; i < n; ++i)
        backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = QStringLiteral("ZENOlite K41"),
                       .serial = QString::number(i)});
    THID_Unit unit(std::move(backend));
    if (!QTest::qWaitFor([&] { return unit.DevListBox && unit.MatchingDevices.size() == n; }, 30000))
        return 1;
    std::vector<double> ms;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer wall;
        wall.start();
        unit.HidCtl->rescan();
        unit.HidCtlDeviceChange(nullptr);
        ms.push_back(double(wall.nsecsElapsed()) / 1e6);
        QTest::qWait(20);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("ms_per_rebuild %.2f\n", ms[ms.size() / 2]);
    return unit.MatchingDevices.size() == n ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("roundtrip"))
        return roundTrips(args[2], args[3].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("interleaved"))
        return interleaved(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("rebuild"))
        return rebuild(args[2].toInt());
    std::fprintf(stderr, "usage: inprocess roundtrip NAME N | interleaved NAME N | rebuild N\n");
    return 2;
}
