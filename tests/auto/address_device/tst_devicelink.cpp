// lydrano-address's commands on the device layer: the command runner over the
// real DeviceLink, HidController and sim backend, against virtual instruments.
// list, read, write with its read-back, --all with one instrument failing
// (one after another, and at once on worker threads over shared views),
// refused lines, instruments this user may not open, one that goes during a
// read, and Ctrl+C (the stop query, and the real SIGINT handler last). The
// pauses run on virtual time, so 300 busy polls take none.

#include "hid/link/AccessFix.h"
#include "tools/lydrano-address/CliRunner.h"
#include "tools/lydrano-address/DeviceLink.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "instrument/SimInstrument.h"
#include "tools/lydrano-address/StopSignal.h"
#include "hid/platform/sim/SimBackend.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <memory>

using namespace lydrano::testing;

using namespace lydrano::address_tool;

using namespace Qt::Literals::StringLiterals;
using lydrano::platform::OpenFailure;
using lydrano::platform::SimBackend;
using lydrano::platform::SimDeviceDescription;
using lydrano::instrument::SimInstrument;
using lydrano::instrument::VirtualInstrument;

namespace {

SimDeviceDescription zenolite() { return {.vendorId = 0x152A, .productId = 0x83F1, .product = u"ZENOlite K41"_s, .serial = u"0815"_s}; }
SimDeviceDescription tormel(const QString& serial = u"A0042"_s)
{
    return {.vendorId = 0x152A, .productId = 0x83F0, .product = u"Tormel7"_s, .serial = serial};
}
SimDeviceDescription mouse() { return {.vendorId = 0x046D, .productId = 0xC077, .product = u"USB Optical Mouse"_s}; }
SimDeviceDescription locked()
{
    SimDeviceDescription description = tormel(u"L1"_s);
    description.openable = false;
    description.openFailure = OpenFailure::AccessDenied;
    return description;
}

// Slot n of an address block as text: its bytes up to the first zero.
QByteArray slot(const std::array<uint8_t, lydrano::protocol::AddressBlockSize>& block, int n)
{
    const char* s = reinterpret_cast<const char*>(block.data()) + n * 25;
    return QByteArray(s, qstrnlen(s, 24));
}

void storeLines(VirtualInstrument& model, const QList<QByteArray>& lines)
{
    model.addressBlock().fill(0);
    for (int n = 0; n < lines.size(); ++n)
        std::copy(lines[n].begin(), lines[n].end(), model.addressBlock().begin() + n * 25);
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The program's parts over a sim backend: the instruments plugged in, in list
// order, and the stop flag that Ctrl+C raises.
class Rig {
public:
    enum class Workers { None, Threads };
    // Threads: write --all on worker links, each over a shared view of the
    // sim backend; the writes whose data reports are under way are counted.
    explicit Rig(Workers workers = Workers::None)
    {
        auto backend = std::make_unique<SimBackend>();
        sim_ = backend.get();
        DeviceLink::BackendMaker views;
        if (workers == Workers::Threads)
            views = [this] { return sim_->sharedView(); };
        link = std::make_unique<DeviceLink>(
            std::move(backend), [this] { return stop.load(); }, [this](bool on) { sending += on ? 1 : -1; },
            std::move(views));
    }

    SimInstrument& plug(SimDeviceDescription description)
    {
        instruments_.push_back(SimInstrument::plug(*sim_, std::move(description)));
        return *instruments_.back();
    }
    lydrano::platform::SimDevice& plugOther(SimDeviceDescription description) { return *others_.emplace_back(sim_->plug(std::move(description))); }

    Run run(const QStringList& args)
    {
        Run r;
        QTextStream out(&r.out), err(&r.err);
        CliRunner runner(*link, {out, err, nullptr});
        r.status = code(runner.run(args));
        return r;
    }

    // No device is open after a call.
    bool allClosed() const
    {
        for (const auto& device : sim_->devices())
            if (device->openHandles() != 0)
                return false;
        return true;
    }

    std::atomic<bool> stop{false};
    std::atomic<int> sending{0}; // writes whose data reports are under way
    std::unique_ptr<DeviceLink> link;

private:
    SimBackend* sim_ = nullptr;
    std::vector<std::shared_ptr<lydrano::platform::SimDevice>> others_;
    std::vector<std::unique_ptr<SimInstrument>> instruments_;
};

} // namespace

class TestDeviceLink : public QObject {
    Q_OBJECT
private slots:
    void init() { time_ = std::make_unique<lydrano::testing::VirtualTime>(); }
    void cleanup() { time_.reset(); }

    void listShowsInstrumentsOnly();
    void namesAsTheWindowLists();
    void readDecodesTheStoredLines();
    void deviceByUsbIdOrNamePart();
    void writeStoresAndVerifies_data();
    void writeStoresAndVerifies();
    void writeAllGoesOnPastAFailure();
    void writeAllAtOnce();
    void refusedLineOpensNothing();
    void accessRefused();
    void accessRefusedAtOpen();
    void instrumentGoneDuringRead();
    void stopDuringWrite();
    void stopDuringReadBack();
    void stopBeforeRead();
    void ctrlCRaisesTheStop(); // last: the handler stays installed

private:
    std::unique_ptr<lydrano::testing::VirtualTime> time_;
};

// Supported instruments in the window's order (opened ones first, then
// those that could not be opened); other HID devices are not listed. The
// access fix is the window's text, once, on standard error.
void TestDeviceLink::listShowsInstrumentsOnly()
{
    Rig rig;
    rig.plugOther(mouse());
    rig.plug(zenolite());
    rig.plugOther(locked());
    rig.plug(tormel());
    const Run r = rig.run({u"list"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\tsim:1\t152a:83f1\tok\n"
                    "Tormel7 (Serial=A0042)\tsim:3\t152a:83f0\tok\n"
                    "Tormel7 (Serial=L1)\tsim:2\t152a:83f0\tno access\n"_s);
    QCOMPARE(r.err, u"lydrano-address: no access to Tormel7 (Serial=L1)\n"_s + lydrano::link::accessFixText() + u'\n');
    QVERIFY(rig.allClosed());

    const Run none = Rig().run({u"list"_s});
    QCOMPARE(none.status, 3);
    QCOMPARE(none.out, QString());
}

// The tool names instruments exactly as the HID window lists them, also
// products without a name and names outside Windows-1252.
void TestDeviceLink::namesAsTheWindowLists()
{
    const std::vector<SimDeviceDescription> descriptions{
        zenolite(), {.vendorId = 0x045B, .productId = 0x2000}, {.vendorId = 0x152A, .productId = 0x83F2, .product = u"Gerät Ω"_s},
        locked(), mouse(),
    };
    Rig rig;
    auto windowBackend = std::make_unique<SimBackend>();
    for (const SimDeviceDescription& description : descriptions) {
        rig.plugOther(description);
        windowBackend->plug(description);
    }
    HIDReader::THID_Unit window(std::move(windowBackend));
    window.HidCtl->rescan();
    window.HidCtlDeviceChange(&window);
    QStringList windowNames = window.MatchingDevices;
    for (const auto& unopened : window.UnopenedInstruments)
        windowNames.append(unopened.name);

    QStringList linkNames;
    for (const InstrumentEntry& entry : rig.link->list())
        linkNames.append(entry.name);
    QCOMPARE(linkNames, windowNames);
    QCOMPARE(linkNames, (QStringList{u"ZENOlite K41 (Serial=0815)"_s, u"Device VID=045B PID=2000"_s, u"Gerät ?"_s,
                                     u"Tormel7 (Serial=L1)"_s}));
}

void TestDeviceLink::readDecodesTheStoredLines()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    storeLines(zeno.model(), {"\x1E" "Gr\xFC\xDF" "e", "\x1E" "Lindenweg 27", "", "", "\x1E"});
    const Run r = rig.run({u"read"_s});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"instrument: ZENOlite K41 (Serial=0815)\nmark: center\n1: Grüße\n2: Lindenweg 27\n3: \n4: \n5: \n"_s);
    QCOMPARE(r.err, QString());
    QCOMPARE(zeno.model().receivedCount(), 3); // data report 0 and follow-ups 1 and 2
    QCOMPARE(zeno.model().received().front()[2], uint8_t(0x20));
    QVERIFY(rig.allClosed());
}

// --device by the IDs the device reports and by a part of its name; two
// instruments with the same IDs are named, and neither is opened.
void TestDeviceLink::deviceByUsbIdOrNamePart()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    SimInstrument& tormelA = rig.plug(tormel());
    SimInstrument& tormelB = rig.plug(tormel(u"B7"_s));
    const Run byId = rig.run({u"read"_s, u"--device"_s, u"152A:83F1"_s});
    QCOMPARE(byId.err, QString());
    QVERIFY2(byId.out.startsWith(u"instrument: ZENOlite K41 (Serial=0815)\n"_s), qPrintable(byId.out));
    const Run byPart = rig.run({u"read"_s, u"--device=serial=b7"_s});
    QCOMPARE(byPart.err, QString());
    QVERIFY2(byPart.out.startsWith(u"instrument: Tormel7 (Serial=B7)\n"_s), qPrintable(byPart.out));
    QCOMPARE(zeno.model().receivedCount(), 3);
    QCOMPARE(tormelB.model().receivedCount(), 3);

    const Run shared = rig.run({u"write"_s, u"--device"_s, u"152a:83f0"_s, u"abc"_s});
    QCOMPARE(shared.status, 2);
    QCOMPARE(shared.err, u"lydrano-address: '152a:83f0' matches 2 instruments (Tormel7 (Serial=A0042) at sim:1, "
                         "Tormel7 (Serial=B7) at sim:2); choose one with --device\n"_s);
    QCOMPARE(tormelA.model().receivedCount(), 0);
    QCOMPARE(tormelB.model().receivedCount(), 3);
    QVERIFY(rig.allClosed());
}

void TestDeviceLink::writeStoresAndVerifies_data()
{
    QTest::addColumn<bool>("zeno");
    QTest::addColumn<QString>("align");
    QTest::addColumn<QByteArray>("line1"); // as stored
    QTest::addColumn<QByteArray>("line2");
    QTest::addColumn<QByteArray>("line3"); // not given
    QTest::newRow("ZENOlite, center: marks") << true << u"center"_s << QByteArray("\x1E" "Q V T GmbH")
                                            << QByteArray("\x1E" "Lindenweg 27") << QByteArray("\x1E");
    QTest::newRow("ZENOlite, right: marks") << true << u"right"_s << QByteArray("\x1F" "Q V T GmbH")
                                           << QByteArray("\x1F" "Lindenweg 27") << QByteArray("\x1F");
    QTest::newRow("Tormel7, left: as typed") << false << u"left"_s << QByteArray("Q V T GmbH") << QByteArray("Lindenweg 27")
                                            << QByteArray();
}

// The lines go in with the instrument's marks; the read-back verifies them.
void TestDeviceLink::writeStoresAndVerifies()
{
    QFETCH(bool, zeno);
    QFETCH(QString, align);
    Rig rig;
    SimInstrument& target = rig.plug(zeno ? zenolite() : tormel());
    const Run r = rig.run({u"write"_s, u"--align"_s, align, u"Q V T GmbH"_s, u"Lindenweg 27"_s});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, (zeno ? u"ZENOlite K41 (Serial=0815)"_s : u"Tormel7 (Serial=A0042)"_s) + u"\tsim:0\tverified\n"_s);
    QTEST(slot(target.model().addressBlock(), 0), "line1");
    QTEST(slot(target.model().addressBlock(), 1), "line2");
    QTEST(slot(target.model().addressBlock(), 2), "line3");
    // 0x0121 in three data reports, then the read-back: 0x0120 and two follow-ups.
    QCOMPARE(target.model().receivedCount(), 6);
    QCOMPARE(target.model().received()[0][2], uint8_t(0x21));
    QCOMPARE(target.model().received()[3][2], uint8_t(0x20));
    QVERIFY(rig.allClosed());
}

// --all: an instrument that stays busy fails (each data report polled 300
// times, then the next sent, as the window does); the others before and
// after it are written and verified; the status is the failure's.
void TestDeviceLink::writeAllGoesOnPastAFailure()
{
    Rig rig;
    SimInstrument& first = rig.plug(zenolite());
    SimInstrument& busy = rig.plug(tormel());
    SimInstrument& last = rig.plug(tormel(u"B7"_s));
    busy.model().faults().busyPolls = 1000;
    const Run r = rig.run({u"write"_s, u"--all"_s, u"Q V T GmbH"_s});
    QCOMPARE(r.status, 6);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\tsim:0\tverified\n"
                    "Tormel7 (Serial=A0042)\tsim:1\tfailed\n"
                    "Tormel7 (Serial=B7)\tsim:2\tverified\n"_s);
    QCOMPARE(r.err, u"lydrano-address: Tormel7 (Serial=A0042): write failed: no answer after 300 polls; the "
                    "instrument may hold the new lines: read it to see\n"_s);
    QCOMPARE(slot(first.model().addressBlock(), 0), QByteArray("Q V T GmbH"));
    QCOMPARE(slot(last.model().addressBlock(), 0), QByteArray("Q V T GmbH"));
    QCOMPARE(busy.model().fetchCount(), 3 * 300);
    QCOMPARE(busy.model().receivedCount(), 3); // no read-back of a failed write
    QVERIFY(rig.allClosed());
}

// Where two threads both arrive, each waits for the other (at most 10 s, so
// that writes one after another end all the same); the last to come counts
// the writes whose data reports are under way then.
class Meeting {
public:
    explicit Meeting(const std::atomic<int>& counted) : counted_(counted) {}
    void arrive()
    {
        std::unique_lock lock(mutex_);
        if (++arrived_ == 2) {
            seen_ = counted_.load();
            met_.notify_all();
        }
        met_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ == 2; });
    }
    int seen() const { return seen_; }

private:
    const std::atomic<int>& counted_;
    std::mutex mutex_;
    std::condition_variable met_;
    int arrived_ = 0;
    int seen_ = -1;
};

// --all on worker threads: the first two instruments meet in their second
// data report, each in its own write, so both writes' data reports are under
// way at once; the third stays busy and fails. The results come in list
// order, the status is the failure's, and every device is closed.
void TestDeviceLink::writeAllAtOnce()
{
    Rig rig(Rig::Workers::Threads);
    SimInstrument& first = rig.plug(zenolite());
    SimInstrument& second = rig.plug(tormel());
    SimInstrument& busy = rig.plug(tormel(u"B7"_s));
    busy.model().faults().busyPolls = 1000;
    Meeting meeting(rig.sending);
    for (SimInstrument* at : {&first, &second}) {
        at->device().onSetOutputReport = [at, &meeting, take = at->device().onSetOutputReport](std::span<const uint8_t> report) {
            const bool taken = take(report);
            if (at->model().receivedCount() == 2)
                meeting.arrive();
            return taken;
        };
    }
    const Run r = rig.run({u"write"_s, u"--all"_s, u"Q V T GmbH"_s});
    // The two that met, and the busy one when it was in its data reports then.
    QVERIFY2(meeting.seen() >= 2, qPrintable(QString::number(meeting.seen())));
    QCOMPARE(rig.sending.load(), 0);
    QCOMPARE(r.status, 6);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\tsim:0\tverified\n"
                    "Tormel7 (Serial=A0042)\tsim:1\tverified\n"
                    "Tormel7 (Serial=B7)\tsim:2\tfailed\n"_s);
    QCOMPARE(r.err, u"lydrano-address: Tormel7 (Serial=B7): write failed: no answer after 300 polls; the "
                    "instrument may hold the new lines: read it to see\n"_s);
    QCOMPARE(slot(first.model().addressBlock(), 0), QByteArray("Q V T GmbH"));
    QCOMPARE(slot(second.model().addressBlock(), 0), QByteArray("Q V T GmbH"));
    QCOMPARE(second.model().receivedCount(), 6); // the write's three data reports, the read-back's three
    QCOMPARE(busy.model().fetchCount(), 3 * 300);
    QVERIFY(rig.allClosed());
}

// A line the rules refuse: no instrument is even opened.
void TestDeviceLink::refusedLineOpensNothing()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    SimInstrument& tormel7 = rig.plug(tormel());
    const Run r = rig.run({u"write"_s, u"--all"_s, u"ok"_s, QString(25, u'x')});
    QCOMPARE(r.status, 5);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, u"lydrano-address: line 2, column 25: 25 characters, a line holds at most 24\n"_s);
    QCOMPARE(zeno.device().openCount(), 0);
    QCOMPARE(tormel7.device().openCount(), 0);
}

// An instrument whose node this user may not open: read names the window's
// fix; write --all writes the others and reports it.
void TestDeviceLink::accessRefused()
{
    Rig rig;
    rig.plugOther(locked());
    const Run read = rig.run({u"read"_s});
    QCOMPARE(read.status, 4);
    QCOMPARE(read.out, QString());
    QCOMPARE(read.err, u"lydrano-address: Tormel7 (Serial=L1): no access: "_s + lydrano::link::accessFixText() + u'\n');

    SimInstrument& zeno = rig.plug(zenolite());
    const Run write = rig.run({u"write"_s, u"--all"_s, u"abc"_s});
    QCOMPARE(write.status, 4);
    QCOMPARE(write.out, u"ZENOlite K41 (Serial=0815)\tsim:1\tverified\nTormel7 (Serial=L1)\tsim:0\tno access\n"_s);
    QCOMPARE(slot(zeno.model().addressBlock(), 0), QByteArray("abc"));
    QVERIFY(rig.allClosed());
}

// Listed as accessible, refused when opened for the transfer (the node's
// mode changed in between): AccessRefused, nothing sent.
void TestDeviceLink::accessRefusedAtOpen()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    const std::vector<InstrumentEntry> listed = rig.link->list();
    QCOMPARE(listed.size(), size_t(1));
    QVERIFY(listed[0].accessible);
    zeno.device().description().openable = false;
    zeno.device().description().openFailure = OpenFailure::AccessDenied;
    const ReadResult r = rig.link->read(listed[0]);
    QCOMPARE(r.status, LinkStatus::AccessRefused);
    QCOMPARE(r.message, u"this user may not open it"_s);
    zeno.device().description().openFailure = OpenFailure::Other;
    const WriteResult w = rig.link->write(listed[0], {});
    QCOMPARE(w.status, LinkStatus::Failed);
    QCOMPARE(w.message, u"it could not be opened"_s);
    QCOMPARE(zeno.model().receivedCount(), 0);
}

// Unplugged while busy with a read: the transfers fail and leave zeroed
// reports, which the tool does not pass off as an answer.
void TestDeviceLink::instrumentGoneDuringRead()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    zeno.model().faults().busyPolls = 5;
    zeno.model().faults().unplugAfterTransfers = 2;
    const Run r = rig.run({u"read"_s});
    QCOMPARE(r.status, 6);
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41 (Serial=0815): read failed: the instrument has gone\n"_s);
    QVERIFY(!zeno.device().present());
    QVERIFY(rig.allClosed());
}

// Ctrl+C after the last data report of the write, while the instrument is
// busy: nothing more is sent, the device is closed, the message says the
// lines may or may not be stored (here the model has stored them), and
// --all leaves the next instrument untouched.
void TestDeviceLink::stopDuringWrite()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    SimInstrument& next = rig.plug(tormel());
    zeno.model().faults().busyPolls = 5;
    auto take = zeno.device().onSetOutputReport;
    zeno.device().onSetOutputReport = [&](std::span<const uint8_t> report) {
        const bool taken = take(report);
        if (zeno.model().receivedCount() == 3)
            rig.stop = true; // the third and last data report of 0x0121
        return taken;
    };
    const Run r = rig.run({u"write"_s, u"--all"_s, u"Q V T GmbH"_s});
    QCOMPARE(r.status, 130);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\tsim:0\tstopped\n"_s);
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41 (Serial=0815): write stopped by Ctrl+C before the instrument "
                    "acknowledged it: it may hold the old lines or the new ones; read it to see\n"
                    "lydrano-address: not written: Tormel7 (Serial=A0042)\n"_s);
    QCOMPARE(zeno.model().receivedCount(), 3);
    // Data reports 0 and 1 polled through 5 busy answers each, the last one's
    // first busy answer, then the pause and the stop.
    QCOMPARE(zeno.model().fetchCount(), 6 + 6 + 1);
    QCOMPARE(slot(zeno.model().addressBlock(), 0), QByteArray("Q V T GmbH"));
    QCOMPARE(next.model().receivedCount(), 0);
    QCOMPARE(next.device().openCount(), 1); // by the list at the start only
    QVERIFY(rig.allClosed());
}

// Ctrl+C during the read-back: the write was acknowledged, so the lines are
// stored; only the check is missing.
void TestDeviceLink::stopDuringReadBack()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    zeno.model().faults().busyPolls = 5;
    zeno.model().faults().busyAt = 3; // the read-back's data report
    auto take = zeno.device().onSetOutputReport;
    zeno.device().onSetOutputReport = [&](std::span<const uint8_t> report) {
        const bool taken = take(report);
        rig.stop = zeno.model().receivedCount() == 4;
        return taken;
    };
    const Run r = rig.run({u"write"_s, u"abc"_s});
    QCOMPARE(r.status, 130);
    QCOMPARE(r.out, u"ZENOlite K41 (Serial=0815)\tsim:0\tstopped\n"_s);
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41 (Serial=0815): written and acknowledged, but Ctrl+C stopped "
                    "the read-back: not verified\n"_s);
    QCOMPARE(slot(zeno.model().addressBlock(), 0), QByteArray("abc"));
    QVERIFY(rig.allClosed());
}

// A stop already raised when the read starts: nothing is sent.
void TestDeviceLink::stopBeforeRead()
{
    Rig rig;
    SimInstrument& zeno = rig.plug(zenolite());
    rig.stop = true;
    const Run r = rig.run({u"read"_s});
    QCOMPARE(r.status, 130);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, u"lydrano-address: ZENOlite K41 (Serial=0815): read stopped by Ctrl+C; nothing was changed\n"_s);
    QCOMPARE(zeno.model().receivedCount(), 0);
    QVERIFY(rig.allClosed());
}

// The program's wiring: SIGTERM, like SIGINT, raises the flag that the
// link's stop query reads, and the handler stays for the next one (which
// ends the program at once: the guest test of the tool shows that).
void TestDeviceLink::ctrlCRaisesTheStop()
{
    lydrano::address_tool::StopSignal::install();
    QVERIFY(!lydrano::address_tool::StopSignal::requested());
    std::raise(SIGTERM);
    QVERIFY(lydrano::address_tool::StopSignal::requested());
    QVERIFY(lydrano::address_tool::StopSignal::terminated());
    // Two writes' data reports under way, one of them done: still under way.
    lydrano::address_tool::StopSignal::sendingDataReports(true);
    lydrano::address_tool::StopSignal::sendingDataReports(true);
    lydrano::address_tool::StopSignal::sendingDataReports(false);
    QCOMPARE(lydrano::address_tool::StopSignal::writesSending(), 1);
    lydrano::address_tool::StopSignal::sendingDataReports(false);
    QCOMPARE(lydrano::address_tool::StopSignal::writesSending(), 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        const auto handler = std::signal(signal, SIG_DFL);
        QVERIFY(handler != SIG_DFL && handler != SIG_IGN);
        std::signal(signal, handler);
    }

    auto backend = std::make_unique<SimBackend>();
    SimInstrument& zeno = *SimInstrument::plug(*backend, zenolite()).release();
    const std::unique_ptr<SimInstrument> owned(&zeno);
    DeviceLink link(std::move(backend), &lydrano::address_tool::StopSignal::requested);
    const std::vector<InstrumentEntry> listed = link.list();
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(link.read(listed[0]).status, LinkStatus::Stopped);
    QCOMPARE(zeno.model().receivedCount(), 0);
}

QTEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
