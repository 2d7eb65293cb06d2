// The program's performance against its floors, on real kernel HID devices:
// run inside the QEMU guest (run-guest-bench starts it with Xvfb and openbox,
// and a headless weston). The figures of the window are taken on each Qt
// platform in turn: xcb, wayland, and offscreen as context. Each figure is
// measured several times, floor and program in turn, and the median is
// printed with its ratio to the floor's median and the goal.
//
//   start-up         from the start to the main window shown, and the peak
//                    RSS a second and a half later, against a minimal Qt window
//                    with one line of text that waits 500 ms before it shows
//                    (floor_window); as context, the same window drawing
//                    nothing, and the program's main window form alone
//                    (floor_form); xcb and wayland
//   busy-wait CPU    CPU s per wall s of the program while the instrument
//                    answers busy (polls 20 to 230 of 250), against a plain
//                    hidapi loop of fetch + 20 ms sleep (floor_hidapi busy)
//                    and a minimal Qt program on the same platform polling
//                    from a 20 ms timer (floor_qtpoll)
//   idle wake-ups    context switches per second of the program's threads
//                    over 10 s, after a read and a click into the first
//                    address line (its cursor blinks), two instruments
//                    attached, against a minimal Qt window with a focused
//                    line edit (floor_window --line-edit)
//   many instruments the window's read of an instrument busy for 50 polls,
//                    wall time and CPU, with 8 instruments listed (the other
//                    7 sending input reports at 100 Hz) against 1; as
//                    context, what the 7 add against taking their reports
//                    alone for as long (floor_streams)
//   round trip       one read answered at once through SendCommand, against
//                    the same transfers by plain hidapi: read by read in turn
//                    in one process (inprocess interleaved), and as context in
//                    separate processes (floor_hidapi roundtrip):
//                    each run's median read, over many pairs of runs; offscreen
//   registry rebuild HidCtlDeviceChange with 100 and 200 simulated devices
//   write --all      lydrano-address write --all, each write verified by its
//                    read-back, to 8 instruments that answer busy to the 50
//                    fetches after every report (about 1 s each), against the
//                    same to 1; wall time
//
// The window's figures other than start-up are taken on the program driven
// through standard input (driven), since no outside tool clicks on Wayland.
//
//   bench_guest --build BUILD_DIR [--runs N] [--only start|busy|many|roundtrip|rebuild|write]
//               [--platforms xcb,wayland,offscreen]
//   bench_guest --build BUILD_DIR --only threads [--runs N] [--reads K] [--platforms LIST]
//               (no table: the reads of the many-instruments figure, thread by
//               thread, K reads for each of N pairs of processes; readThreads)

#include "tests/support/EmulatorProcess.h"
#include "bench/guest/Launch.h"
#include "bench/guest/ProcStats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace lydrano::testing;

using namespace lydrano::bench;

namespace {

QString build;
int runs = 3;
int reads = 3; // per process, in readThreads
QString only; // empty: every figure

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString list(const std::vector<double>& v, int decimals)
{
    QStringList out;
    for (double x : v)
        out << QString::number(x, 'f', decimals);
    return out.join(u' ');
}

void row(const char* figure, const std::vector<double>& program, const std::vector<double>& floor,
         int decimals, const char* goal)
{
    const double p = median(program), f = median(floor);
    const QString ratio = f > 0 ? QStringLiteral("%1x").arg(p / f, 0, 'f', 2) : QStringLiteral("-");
    std::printf("%-36s %12s %12s %8s   %-10s\n", figure, qPrintable(QString::number(p, 'f', decimals)),
                floor.empty() ? "0" : qPrintable(QString::number(f, 'f', decimals)), qPrintable(ratio), goal);
    std::printf("%-36s   program runs: %s%s%s\n", "", qPrintable(list(program, decimals)),
                floor.empty() ? "" : "   floor runs: ", floor.empty() ? "" : qPrintable(list(floor, decimals)));
    std::fflush(stdout);
}

// Runs a helper to its end; the values of its output lines "key value", none
// on failure.
std::map<QByteArray, double> runHelperValues(const QString& exe, const QStringList& args,
                                             const char* platform = "offscreen")
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_guest: %s %s failed: %s\n", qPrintable(exe), qPrintable(args.join(u' ')),
                     p.readAllStandardError().constData());
        return {};
    }
    std::map<QByteArray, double> values;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 2)
            values[parts[0]] = parts[1].toDouble();
    }
    return values;
}

// The value after `key` in a helper's output, -1 on failure.
double runHelper(const QString& exe, const QStringList& args, const char* key, const char* platform = "offscreen")
{
    const std::map<QByteArray, double> values = runHelperValues(exe, args, platform);
    const auto it = values.find(key);
    return it == values.end() ? -1 : it->second;
}

QString program() { return build + QStringLiteral("/app/LydranoK41_4_Adresse"); }
QString helper(const char* name) { return build + QStringLiteral("/bench/guest/") + QLatin1String(name); }

void startUp(Platform platform)
{
    // 0: the floor, 1: the program, 2: the floor window drawing nothing,
    // 3: the program's main window form alone (context for the memory)
    constexpr int Kinds = 4;
    std::vector<double> ms[Kinds], rss[Kinds];
    const QStringList args[Kinds] = {{}, {}, {QStringLiteral("--blank")}, {}};
    const char* const names[Kinds] = {"floor", "program", "blank window", "form alone"};
    for (int r = 0; r < runs + 2; ++r)
        for (int which = 0; which < Kinds; ++which) {
            Launched w(platform);
            const QString exe = which == 1 ? program() : helper(which == 3 ? "floor_form" : "floor_window");
            const double shownMs = w.startShown(exe, args[which]);
            if (shownMs < 0) {
                std::fprintf(stderr, "bench_guest: start-up run %d of the %s: no window shown\n", r, names[which]);
                continue;
            }
            QTest::qWait(1500);
            ms[which].push_back(shownMs);
            rss[which].push_back(double(lydrano::bench::ProcStats::peakRssKb(w.pid())) / 1024.0);
        }
    row("start to window shown, ms", ms[1], ms[0], 0, "<= 1.0x");
    row("peak RSS after start, MiB", rss[1], rss[0], 1, "<= 1.1x");
    // For reference, not goals: the same against the window that draws
    // nothing (what any text costs), and the memory against the main window's
    // form alone (what the device side adds) and of that form against the
    // floor (what the form holds).
    row("  same, vs a window drawing nothing", ms[1], ms[2], 0, "(context)");
    row("  same, vs a window drawing nothing", rss[1], rss[2], 1, "(context)");
    row("  same, vs the form alone", rss[1], rss[3], 1, "(context)");
    row("  the form alone vs the floor", rss[3], rss[0], 1, "(context)");
}

int fetches(const std::vector<EmulatorProcess*>& emulators)
{
    int n = 0;
    for (EmulatorProcess* e : emulators)
        n += e->fetchCount();
    return n;
}

// Makes each instrument answer busy to the `polls` fetches after its next output report.
bool busyAfterNextReport(const std::vector<EmulatorProcess*>& emulators, int polls)
{
    for (EmulatorProcess* e : emulators)
        if (!e->command(QStringLiteral("set --busy-polls %1 --busy-at %2").arg(polls).arg(e->outputReports().size())))
            return false;
    return true;
}

// CPU s per wall s of pid between fetch first+20 and first+230 of a busy wait.
double busyCpu(pid_t pid, const std::vector<EmulatorProcess*>& emulators, int first)
{
    if (!QTest::qWaitFor([&] { return fetches(emulators) >= first + 20; }, 60000))
        return -1;
    const int64_t cpu0 = lydrano::bench::ProcStats::cpuNs(pid);
    QElapsedTimer wall;
    wall.start();
    if (!QTest::qWaitFor([&] { return fetches(emulators) >= first + 230; }, 60000))
        return -1;
    const int64_t cpu1 = lydrano::bench::ProcStats::cpuNs(pid);
    return double(cpu1 - cpu0) / double(wall.nsecsElapsed());
}

// Context switches per second of pid over 10 s.
double wakeupsPerSecond(pid_t pid)
{
    const int64_t sw0 = lydrano::bench::ProcStats::contextSwitches(pid);
    QTest::qWait(10000);
    return double(lydrano::bench::ProcStats::contextSwitches(pid) - sw0) / 10.0;
}

const QByteArray FirstInstrument = "ZENOlite K41 (Serial=0001)";

void busyAndIdle(Platform platform, EmulatorProcess& a, EmulatorProcess& b)
{
    std::vector<EmulatorProcess*> both{&a, &b}, onlyA{&a};
    // 0: the raw hidapi loop, 1: the Qt program polling from a timer, 2: the program
    std::vector<double> cpu[3], wakeups[2];
    for (int r = 0; r < runs; ++r) {
        if (busyAfterNextReport(onlyA, 250)) {
            const int first = fetches(onlyA);
            QProcess floor;
            floor.start(helper("floor_hidapi"), {QStringLiteral("busy"), a.node()});
            const double v = busyCpu(pid_t(floor.processId()), onlyA, first);
            floor.waitForFinished(60000);
            if (v >= 0)
                cpu[0].push_back(v);
        }
        if (busyAfterNextReport(onlyA, 250)) {
            const int first = fetches(onlyA);
            Launched floor(platform);
            floor.start(helper("floor_qtpoll"), {a.node()});
            const double v = busyCpu(floor.pid(), onlyA, first);
            floor.process().waitForFinished(60000);
            if (v >= 0)
                cpu[1].push_back(v);
        }
        {
            Launched floor(platform);
            if (floor.startShown(helper("floor_window"), {QStringLiteral("--line-edit")}) >= 0) {
                QTest::qWait(2000); // shown, activated, the cursor blinking
                wakeups[0].push_back(wakeupsPerSecond(floor.pid()));
            }
        }
        Driven w(platform);
        if (!w.start(helper("driven"), 2) || !w.ask("select " + FirstInstrument).startsWith("selected"))
            continue;
        QTest::qWait(1000); // shown, activated
        if (!busyAfterNextReport(onlyA, 250))
            continue;
        const int first = fetches(onlyA);
        w.send("read");
        const double v = busyCpu(w.pid(), onlyA, first);
        if (Driven::value(w.reply(), "read_ms") < 0)
            continue;
        if (v >= 0)
            cpu[2].push_back(v);
        // Left as a user leaves it: the cursor in the first line, blinking
        // as in the floor's focused edit. Where the compositor does not
        // activate windows (headless weston) neither edit takes the focus
        // and neither cursor blinks: measured all the same, and said.
        if (Driven::value(w.ask("edit Adresse1"), "edit") != 1)
            std::fprintf(stderr, "bench_guest: the first line did not take the focus (window not active)\n");
        QTest::qWait(1500);
        wakeups[1].push_back(wakeupsPerSecond(w.pid()));
    }
    row("idle wake-ups per s, 2 instruments", wakeups[1], wakeups[0], 1, "<= floor + 1");
    std::printf("%-36s   program - floor: %.1f\n", "", median(wakeups[1]) - median(wakeups[0]));
    row("CPU s per wall s, 250-poll busy wait", cpu[2], cpu[0], 5, "<= 1.3x");
    row("  same, vs a Qt program on a timer", cpu[2], cpu[1], 5, "<= 1.05x");
    row("  the Qt program vs the raw loop", cpu[1], cpu[0], 5, "(context)");
}

// An emulated ZENOlite K41 with the serial given, started; null (and why on
// standard error) when it did not come up as this user's.
std::unique_ptr<EmulatorProcess> instrument(const QString& serial, const QStringList& more = {})
{
    auto e = std::make_unique<EmulatorProcess>(QStringList{QStringLiteral("--pid"), QStringLiteral("83f3"),
                                                           QStringLiteral("--product"), QStringLiteral("ZENOlite K41"),
                                                           QStringLiteral("--serial"), serial} + more);
    if (const QString why = startUsable({e.get()}); !why.isEmpty()) {
        std::fprintf(stderr, "bench_guest: %s\n", qPrintable(why));
        return nullptr;
    }
    return e;
}

// n more instruments that send input reports at 100 Hz, started into out;
// false (and why on standard error) when one did not come up as this user's.
// With a vendor ID other than the instruments' one, devices that the program
// does not list but that stream all the same (their load on the machine
// without the program taking their reports).
bool streamingInstruments(int n, std::vector<std::unique_ptr<EmulatorProcess>>& out,
                          const QString& vid = QStringLiteral("152a"))
{
    for (int i = 0; i < n; ++i) {
        auto e = instrument(QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0')),
                            {QStringLiteral("--vid"), vid, QStringLiteral("--push-every"), QStringLiteral("10")});
        if (!e)
            return false;
        out.push_back(std::move(e));
    }
    return true;
}

// The window's read of instrument a, busy for 50 polls, with a alone listed
// and with 7 more instruments that send input reports at 100 Hz.
void manyInstruments(Platform platform, EmulatorProcess& a)
{
    constexpr int Others = 7;
    std::vector<double> wallMs[2], cpuMs[2], extraMs, streamsAloneMs;
    for (int r = 0; r < runs; ++r)
        for (int many = 0; many < 2; ++many) {
            std::vector<std::unique_ptr<EmulatorProcess>> others;
            if (many && !streamingInstruments(Others, others))
                return;
            Driven w(platform);
            if (!w.start(helper("driven"), 1 + int(others.size())) ||
                !w.ask("select " + FirstInstrument).startsWith("selected"))
                continue;
            QTest::qWait(1000); // shown, activated
            if (!busyAfterNextReport({&a}, 50))
                continue;
            const QByteArray reply = w.ask("read");
            const double ms = Driven::value(reply, "read_ms"), cpu = Driven::value(reply, "cpu_ms");
            if (ms < 0 || cpu < 0 || !reply.endsWith("OK")) {
                std::fprintf(stderr, "bench_guest: read with %d listed: %s\n", 1 + int(others.size()), reply.constData());
                continue;
            }
            wallMs[many].push_back(ms);
            cpuMs[many].push_back(cpu);
            if (many) {
                // What taking the 7 streams' reports costs by itself, over
                // the same time, while they still stream.
                QStringList args{QString::number(qRound(ms))};
                for (const auto& other : others)
                    args << other->node();
                const double raw = runHelper(helper("floor_streams"), args, "cpu_ms");
                if (raw >= 0 && cpuMs[0].size() == cpuMs[1].size()) {
                    streamsAloneMs.push_back(raw);
                    extraMs.push_back(cpuMs[1].back() - cpuMs[0].back());
                }
            }
        }
    busyAfterNextReport({&a}, 0);
    row("read, 8 listed (7 at 100 Hz), wall ms", wallMs[1], wallMs[0], 0, "<= 1.1x");
    row("  same, CPU ms", cpuMs[1], cpuMs[0], 0, "<= 1.2x");
    // For reference: the CPU that the 7 add to the read (each run's pair)
    // against reading their reports alone for as long (floor_streams).
    row("  8 listed less 1, vs the 7 read alone", extraMs, streamsAloneMs, 0, "(context)");
}

// Where the CPU of those reads goes, thread by thread: triples of processes,
// 1 listed, 8 listed, and 1 listed beside 7 unlisted devices that stream as
// the 7 listed do (the same load on the machine, no reports taken) in turn,
// each doing `reads` reads of a (busy for 50 polls). Before the reads a
// process is announced ("driven PID listed N[u]", then 2 s for a profiler to
// attach), after them "reads done". One line per read:
//   read RUN LISTED[u] K cpu_ms C | Xvfb X openbox O instruments I a A | TID NAME MS/SLEEPS/PREEMPTED ...
// with the CPU ms over the read of each thread of the program (the main
// thread named "main", with the times it slept and was preempted), of the
// X server, the window manager, the emulated instruments (all of them) and
// instrument a alone.
void readThreads(Platform platform, EmulatorProcess& a)
{
    using lydrano::bench::ProcStats::Thread;
    // The last: instrument a alone, whose work is the same in every read (a
    // gauge of how fast the guest runs at the time).
    const char* const names[] = {"Xvfb", "openbox", "instruments", "a"};
    const auto outside = [&] {
        using lydrano::bench::ProcStats::cpuNsNamed;
        const QString emulator = QStringLiteral("uhid-instrument");
        return std::array<int64_t, 4>{cpuNsNamed(QStringLiteral("Xvfb")), cpuNsNamed(QStringLiteral("openbox")),
                                      cpuNsNamed(emulator), cpuNsNamed(emulator, "0001")};
    };
    for (int r = 0; r < runs; ++r)
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<std::unique_ptr<EmulatorProcess>> others;
            if (kind && !streamingInstruments(7, others, QLatin1String(kind == 1 ? "152a" : "1234")))
                return;
            const int listed = kind == 1 ? 8 : 1;
            const QString label = kind == 2 ? QStringLiteral("1u") : QString::number(listed);
            Driven w(platform);
            if (!w.start(helper("driven"), listed) || !w.ask("select " + FirstInstrument).startsWith("selected"))
                continue;
            std::printf("driven %d listed %s\n", int(w.pid()), qPrintable(label));
            std::fflush(stdout);
            QTest::qWait(2000); // shown, activated; a profiler attached
            for (int k = 0; k < reads; ++k) {
                if (!busyAfterNextReport({&a}, 50))
                    break;
                const std::map<pid_t, Thread> before = lydrano::bench::ProcStats::threads(w.pid());
                const auto outside0 = outside();
                const QByteArray reply = w.ask("read");
                const auto outside1 = outside();
                const std::map<pid_t, Thread> after = lydrano::bench::ProcStats::threads(w.pid());
                QString line = QStringLiteral("read %1 %2 %3 cpu_ms %4 |")
                                   .arg(r).arg(label).arg(k).arg(Driven::value(reply, "cpu_ms"), 0, 'f', 1);
                for (size_t i = 0; i < outside0.size(); ++i)
                    line += QStringLiteral(" %1 %2").arg(QLatin1String(names[i]))
                                .arg(double(outside1[i] - outside0[i]) / 1e6, 0, 'f', 1);
                line += QStringLiteral(" |");
                for (const auto& [tid, t] : after) {
                    const auto it = before.find(tid);
                    const Thread was = it == before.end() ? Thread{} : it->second;
                    line += QStringLiteral(" %1 %2 %3/%4/%5").arg(tid)
                                .arg(tid == w.pid() ? QStringLiteral("main") : QString(t.name).replace(u' ', u'_'))
                                .arg(double(t.cpuNs - was.cpuNs) / 1e6, 0, 'f', 1)
                                .arg(t.sleeps - was.sleeps).arg(t.preempted - was.preempted);
                }
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
                QTest::qWait(300);
            }
            std::printf("reads done\n");
            std::fflush(stdout);
        }
    busyAfterNextReport({&a}, 0);
}

// Single runs of either side spread by a fifth and drift over a session (the
// guest and the host are busy with other things), far more than the gap
// measured. So there are many pairs, the side that runs first changes from
// pair to pair, so that neither gets the guest in a better state, and the
// ratio within each pair (whose two runs are seconds apart) is printed as
// well: its median does not move with the load of the whole session.
void roundTrip(EmulatorProcess& a)
{
    std::vector<double> us[2];
    const QString n = QStringLiteral("200");
    const auto floorRun = [&] {
        return runHelper(helper("floor_hidapi"), {QStringLiteral("roundtrip"), a.node(), n}, "us_per_read");
    };
    const auto programRun = [&] {
        return runHelper(helper("inprocess"),
                         {QStringLiteral("roundtrip"), QStringLiteral("ZENOlite K41 (Serial=0001)"), n}, "us_per_read");
    };
    for (int r = 0; r < 8 * runs + 1; ++r) {
        double f, p;
        if (r % 2) {
            p = programRun();
            f = floorRun();
        } else {
            f = floorRun();
            p = programRun();
        }
        if (f > 0 && p > 0) {
            us[0].push_back(f);
            us[1].push_back(p);
        }
    }
    // Separate processes in turn: the machine drifts between runs (the
    // ratios within pairs spread from 0.7 to 1.5), so this row is context;
    // the figure is the interleaved one below.
    row("read of 3 reports + polls, us", us[1], us[0], 0, "(context)");
    std::vector<double> ratios;
    for (size_t i = 0; i < us[0].size(); ++i)
        ratios.push_back(us[1][i] / us[0][i]);
    std::printf("%-36s   ratio within each pair, median %.2fx: %s\n", "", median(ratios), qPrintable(list(ratios, 2)));
    std::fflush(stdout);

    // The same reads, interleaved read by read in one process: each run's
    // medians and the median of the ratios within its pairs of reads.
    std::vector<double> inUs[2], inRatios;
    for (int r = 0; r < runs; ++r) {
        const auto v = runHelperValues(helper("inprocess"), {QStringLiteral("interleaved"),
                                                             QStringLiteral("ZENOlite K41 (Serial=0001)"),
                                                             QStringLiteral("400")});
        if (!v.count("us_per_read") || !v.count("floor_us_per_read") || !v.count("ratio_median"))
            continue;
        inUs[0].push_back(v.at("floor_us_per_read"));
        inUs[1].push_back(v.at("us_per_read"));
        inRatios.push_back(v.at("ratio_median"));
    }
    row("same, interleaved in one process, us", inUs[1], inUs[0], 0, "<= 1.05x");
    std::printf("%-36s   ratio within the reads' pairs, median of each run: %s\n", "", qPrintable(list(inRatios, 3)));
    std::fflush(stdout);
}

// Runs lydrano-address with args to its end: its standard output, and its
// wall milliseconds in ms; false (and why on standard error) when it failed.
bool runTool(const QStringList& args, QByteArray& out, double& ms)
{
    QProcess tool;
    QElapsedTimer wall;
    wall.start();
    tool.start(build + QStringLiteral("/tools/lydrano-address/lydrano-address"), args);
    const bool ended = tool.waitForFinished(120000);
    ms = double(wall.nsecsElapsed()) / 1e6;
    out = tool.readAllStandardOutput();
    if (ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return true;
    std::fprintf(stderr, "bench_guest: lydrano-address %s: exit %d\n%s%s", qPrintable(args.join(u' ')),
                 tool.exitCode(), out.constData(), tool.readAllStandardError().constData());
    return false;
}

// One write --all once the tool lists `instruments`; its wall milliseconds,
// -1 when it failed or did not give one result line each.
double writeAllMs(int instruments)
{
    QByteArray out;
    double ms = 0;
    const bool listed = QTest::qWaitFor(
        [&] { return runTool({QStringLiteral("list")}, out, ms) && out.count('\n') == instruments; },
        10000);
    if (!listed || !runTool({QStringLiteral("write"), QStringLiteral("--all"), QStringLiteral("Q V T GmbH")}, out, ms))
        return -1;
    if (out.count('\n') != instruments) {
        std::fprintf(stderr, "bench_guest: write --all to %d gave:\n%s", instruments, out.constData());
        return -1;
    }
    return ms;
}

// write --all to a alone and to a with 7 more, every instrument busy for the
// 50 fetches after each report it receives.
void writeAll(EmulatorProcess& a)
{
    constexpr int Others = 7;
    const QStringList busy{QStringLiteral("--busy-polls"), QStringLiteral("50")};
    std::vector<double> ms[2];
    if (!a.command(QStringLiteral("set --busy-polls 50 --busy-at every")))
        return;
    for (int r = 0; r < runs; ++r)
        for (int many = 0; many < 2; ++many) {
            std::vector<std::unique_ptr<EmulatorProcess>> others;
            for (int i = 0; many && i < Others; ++i)
                if (auto e = instrument(QStringLiteral("02%1").arg(i, 2, 10, QLatin1Char('0')), busy))
                    others.push_back(std::move(e));
            if (many && int(others.size()) != Others)
                continue;
            const double v = writeAllMs(1 + int(others.size()));
            if (v >= 0)
                ms[many].push_back(v);
        }
    a.command(QStringLiteral("set --busy-polls 0"));
    row("write --all to 8 (vs 1), 1 s busy, ms", ms[1], ms[0], 0, "<= 1.3x");
}

void rebuild()
{
    std::vector<double> ms[2];
    for (int r = 0; r < runs; ++r) {
        ms[0].push_back(runHelper(helper("inprocess"), {QStringLiteral("rebuild"), QStringLiteral("100")}, "ms_per_rebuild"));
        ms[1].push_back(runHelper(helper("inprocess"), {QStringLiteral("rebuild"), QStringLiteral("200")}, "ms_per_rebuild"));
    }
    row("rebuild, 200 sim devices (vs 100), ms", ms[1], ms[0], 2, "2x, 20 ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QStringList platforms{QStringLiteral("xcb"), QStringLiteral("wayland"), QStringLiteral("offscreen")};
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--build"))
            build = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--reads"))
            reads = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--platforms"))
            platforms = args[i + 1].split(u',');
    }
    if (build.isEmpty()) {
        std::fprintf(stderr, "usage: bench_guest --build BUILD_DIR [--runs N] [--only FIGURE] [--platforms LIST]\n");
        return 2;
    }
    if (const QString missing = guestMissing(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_guest: %s\n", qPrintable(missing));
        return 77;
    }
    std::unique_ptr<EmulatorProcess> a = instrument(QStringLiteral("0001"));
    if (!a)
        return 1;
    std::printf("%-36s %12s %12s %8s   %-10s\n", "figure (median)", "program", "floor", "ratio", "goal");
    const auto wanted = [](const char* figure) { return only.isEmpty() || only == QLatin1String(figure); };
    for (const Platform platform : {Platform::Xcb, Platform::Wayland, Platform::Offscreen}) {
        if (!platforms.contains(QLatin1String(lydrano::bench::platformName(platform))))
            continue;
        std::printf("== %s\n", lydrano::bench::platformHeading(platform));
        if (!lydrano::bench::platformUsable(platform)) {
            std::printf("   (its display server does not answer: skipped)\n");
            continue;
        }
        if (wanted("start") && platform != Platform::Offscreen)
            startUp(platform);
        if (wanted("busy")) {
            const std::unique_ptr<EmulatorProcess> b = instrument(QStringLiteral("0002"));
            if (b)
                busyAndIdle(platform, *a, *b);
        }
        if (wanted("many"))
            manyInstruments(platform, *a);
        if (only == QLatin1String("threads")) // not part of the table: a diagnosis
            readThreads(platform, *a);
    }
    std::printf("== offscreen, the device layer in one process\n");
    if (wanted("roundtrip"))
        roundTrip(*a);
    if (wanted("rebuild"))
        rebuild();
    if (wanted("write")) {
        std::printf("== the command-line tool\n");
        writeAll(*a);
    }
    return 0;
}
