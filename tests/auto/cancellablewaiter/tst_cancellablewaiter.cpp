// The cancellable waiter: where a Cancel stops an exchange (before data
// report 0, or once the last data report is out), which of nested exchanges
// a Cancel reaches, the bound on nesting, and the wait for a response. The
// exchanges run on the sim backend against virtual instruments; the user's
// clicks are timers that fire in the pauses, which run on virtual time.

#include "hid/link/CancellableWaiter.h"
#include "hid/link/Exchange.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "hid/platform/HidController.h"
#include "hid/platform/sim/SimBackend.h"
#include "instrument/SimInstrument.h"

#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace lydrano::testing;

using lydrano::link::CancellableWaiter;
using lydrano::link::Cancellation;
using lydrano::link::ExchangeResult;
using lydrano::link::Failure;
using lydrano::platform::HidDevice;
using lydrano::instrument::SimInstrument;
using lydrano::instrument::VirtualInstrument;

namespace {

constexpr uint16_t Read = 0x0120;
constexpr uint16_t Write = 0x0121;

// Two instruments, each handed out once; 126 bytes of payload to write.
struct Rig {
    Rig()
    {
        auto backend = std::make_unique<lydrano::platform::SimBackend>();
        for (const char* name : {"first", "second"})
            instruments.push_back(SimInstrument::plug(
                *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = QString::fromLatin1(name)}));
        controller = std::make_unique<lydrano::platform::HidController>(std::move(backend));
        controller->rescan();
        while (std::unique_ptr<HidDevice> device = controller->checkOutNext()) {
            pointers.push_back(device.get());
            devices.push_back(std::move(device));
        }
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(0x40 + i % 32);
    }

    VirtualInstrument& model(size_t i) { return instruments[i]->model(); }
    ExchangeResult run(size_t i, uint16_t command, CancellableWaiter& waiter)
    {
        const uint16_t words = command == Write ? uint16_t(payload.size() / 2) : 0;
        return lydrano::link::CommandExchange(pointers[i], waiter).run(command, payload, words);
    }

    std::vector<std::unique_ptr<SimInstrument>> instruments;
    std::unique_ptr<lydrano::platform::HidController> controller;
    std::vector<std::unique_ptr<HidDevice>> devices; // destroyed before the controller
    std::vector<HidDevice*> pointers;
    std::array<uint8_t, 126> payload{};
};

// Runs action once, in the first pass of the message pump (a pause of an
// exchange, a wait) in which condition holds, as a user's click would. The
// owner, made before what the two refer to, ends the watch.
void whenever(QObject* owner, std::function<bool()> condition, std::function<void()> action)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, condition, action] {
        if (!condition())
            return;
        timer->stop();
        action();
    });
    timer->start();
}

QString endingOf(const ExchangeResult& result)
{
    if (!result.failed())
        return QStringLiteral("answered");
    switch (result.failure()) {
    case Failure::Stopped: return QStringLiteral("stopped, nothing sent");
    case Failure::StoppedUnanswered: return QStringLiteral("stopped unanswered");
    default: return QStringLiteral("failed otherwise");
    }
}

enum class CancelAt { BeforeStart, BeforeDataReport0, Fetch, AfterAnswer };

} // namespace

Q_DECLARE_METATYPE(CancelAt)

class tst_CancellableWaiter : public QObject {
    Q_OBJECT
private slots:
    void init() { virtualTime_ = std::make_unique<lydrano::testing::VirtualTime>(); }
    void cleanup() { virtualTime_.reset(); }

    void cancelOfOneWrite_data();
    void cancelOfOneWrite();
    void nested_data();
    void nested();
    void nestingIsBounded();
    void waitUntil_data();
    void waitUntil();

private:
    std::unique_ptr<lydrano::testing::VirtualTime> virtualTime_;
};

void tst_CancellableWaiter::cancelOfOneWrite_data()
{
    QTest::addColumn<CancelAt>("at");
    QTest::addColumn<int>("fetch"); // CancelAt::Fetch: in the pause after this fetch
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<int>("fetches");
    QTest::addColumn<bool>("cancelled");
    // Three data reports, each answered busy 5 times: data report i is polled
    // by fetches 6i + 1 .. 6i + 6; the instrument stores each as it comes.
    QTest::newRow("Cancel before the write started: cleared, the write answers")
        << CancelAt::BeforeStart << 0 << "answered" << 3 << 18 << false;
    QTest::newRow("Cancel before data report 0: nothing sent")
        << CancelAt::BeforeDataReport0 << 0 << "stopped, nothing sent" << 0 << 0 << true;
    QTest::newRow("Cancel in a pause of data report 0: every data report still sent")
        << CancelAt::Fetch << 3 << "stopped unanswered" << 3 << 13 << true;
    QTest::newRow("Cancel in a pause of data report 1: every data report still sent")
        << CancelAt::Fetch << 8 << "stopped unanswered" << 3 << 13 << true;
    QTest::newRow("Cancel in the last data report's poll: nothing more")
        << CancelAt::Fetch << 15 << "stopped unanswered" << 3 << 15 << true;
    QTest::newRow("Cancel after the answer: answered, and cancelled since")
        << CancelAt::AfterAnswer << 0 << "answered" << 3 << 18 << true;
}

void tst_CancellableWaiter::cancelOfOneWrite()
{
    QFETCH(CancelAt, at);
    QFETCH(int, fetch);
    QFETCH(int, reportsSent);
    QFETCH(int, fetches);
    QFETCH(bool, cancelled);
    QObject user;
    Rig rig;
    VirtualInstrument& model = rig.model(0);
    model.faults().busyPolls = 5;
    model.faults().storeEachDataReport = true;
    bool requested = at == CancelAt::BeforeStart;
    Cancellation cancellation(requested, 3);
    CancellableWaiter waiter(cancellation);
    if (at == CancelAt::BeforeDataReport0)
        requested = true;
    if (at == CancelAt::Fetch)
        whenever(&user, [&] { return model.fetchCount() >= fetch; }, [&] { requested = true; });
    const ExchangeResult result = rig.run(0, Write, waiter);
    if (at == CancelAt::AfterAnswer)
        requested = true;

    QTEST(endingOf(result), "ending");
    QCOMPARE(int(model.received().size()), reportsSent);
    QCOMPARE(model.fetchCount(), fetches);
    QCOMPARE(waiter.cancelled(), cancelled);
    // Once data report 0 is out the block is stored whole, never in part.
    const bool storedNew = std::equal(model.addressBlock().begin(), model.addressBlock().end(), rig.payload.begin());
    QCOMPARE(storedNew, reportsSent > 0);
}

void tst_CancellableWaiter::nested_data()
{
    QTest::addColumn<bool>("cancelBeforeInner");
    QTest::addColumn<bool>("cancelInInner");
    QTest::addColumn<QString>("innerEnding");
    QTest::addColumn<QString>("outerEnding");
    QTest::addColumn<bool>("requestedAfter");
    QTest::newRow("no Cancel: the inner and the outer answer") << false << false << "answered" << "answered" << false;
    QTest::newRow("Cancel, then the inner one: it answers, the outer stops")
        << true << false << "answered" << "stopped unanswered" << false;
    QTest::newRow("Cancel inside the inner one: both stop")
        << false << true << "stopped unanswered" << "stopped unanswered" << true;
    QTest::newRow("Cancel, the inner one, and Cancel again: both stop")
        << true << true << "stopped unanswered" << "stopped unanswered" << true;
}

// A write to the first instrument, busy; in a pause of its data report 0 a
// read of the second one starts, itself busy for a while.
void tst_CancellableWaiter::nested()
{
    QFETCH(bool, cancelBeforeInner);
    QFETCH(bool, cancelInInner);
    QObject user;
    Rig rig;
    rig.model(0).faults().busyPolls = 10;
    rig.model(1).faults().busyPolls = 5;
    bool requested = false;
    Cancellation cancellation(requested, 3);
    QString innerEnding;
    int runningInside = 0;
    whenever(&user, [&] { return rig.model(0).fetchCount() >= 3; }, [&] {
        if (cancelBeforeInner)
            requested = true;
        CancellableWaiter inner(cancellation);
        runningInside = cancellation.running();
        if (cancelInInner)
            whenever(&user, [&] { return rig.model(1).fetchCount() >= 2; }, [&] { requested = true; });
        innerEnding = endingOf(rig.run(1, Read, inner));
    });
    CancellableWaiter outer(cancellation);
    const ExchangeResult result = rig.run(0, Write, outer);

    QCOMPARE(runningInside, 2);
    QTEST(innerEnding, "innerEnding");
    QTEST(endingOf(result), "outerEnding");
    QCOMPARE(outer.cancelled(), cancelBeforeInner || cancelInInner);
    QTEST(requested, "requestedAfter");
    QCOMPARE(cancellation.running(), 1);
}

void tst_CancellableWaiter::nestingIsBounded()
{
    bool requested = false;
    Cancellation cancellation(requested, 2);
    QVERIFY(cancellation.roomForOneMore());
    {
        CancellableWaiter first(cancellation);
        QVERIFY(cancellation.roomForOneMore());
        {
            CancellableWaiter second(cancellation);
            QCOMPARE(cancellation.running(), 2);
            QVERIFY(!cancellation.roomForOneMore());
        }
        QCOMPARE(cancellation.running(), 1);
        QVERIFY(cancellation.roomForOneMore());
    }
    QCOMPARE(cancellation.running(), 0);
}

void tst_CancellableWaiter::waitUntil_data()
{
    QTest::addColumn<bool>("readyAtStart");
    QTest::addColumn<bool>("readyInPass");  // set by a queued event
    QTest::addColumn<bool>("cancelInPass"); // Cancel in a queued event
    QTest::addColumn<bool>("readyAfter");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("ready before the wait: one pass, then it ends") << true << false << false << true << false;
    QTest::newRow("ready in a pass of the wait: it ends") << false << true << false << true << false;
    QTest::newRow("Cancel in a pass of the wait: it ends not ready") << false << false << true << false << true;
    QTest::newRow("ready and Cancel in one pass: it ends ready") << false << true << true << true << true;
}

void tst_CancellableWaiter::waitUntil()
{
    QFETCH(bool, readyAtStart);
    QFETCH(bool, readyInPass);
    QFETCH(bool, cancelInPass);
    QObject user;
    bool requested = false;
    Cancellation cancellation(requested, 3);
    CancellableWaiter waiter(cancellation);
    bool ready = readyAtStart;
    bool queuedRan = false;
    QMetaObject::invokeMethod(&user, [&] {
        queuedRan = true;
        ready = ready || readyInPass;
        requested = requested || cancelInPass;
    }, Qt::QueuedConnection);
    // A wait that would not end: the guard ends it after many passes.
    int passes = 0;
    bool gaveUp = false;
    whenever(&user, [&] { return ++passes > 1000; }, [&] { gaveUp = ready = true; });
    waiter.waitUntil(ready);

    QVERIFY(!gaveUp);
    QVERIFY(queuedRan); // at least one pass, also when ready at the start
    QTEST(ready, "readyAfter");
    QTEST(waiter.cancelled(), "cancelled");
}

QTEST_MAIN(tst_CancellableWaiter)
#include "tst_cancellablewaiter.moc"
