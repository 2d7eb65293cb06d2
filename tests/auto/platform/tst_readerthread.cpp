// The reader threads behind armed devices: delivery on the main thread, in
// order, one report at a time, the first report at once and a stream in
// batches (the reader takes nothing more while the main thread holds a
// batch); an idle reader that sleeps until a report or a stop comes, and
// stops at once; no reader for a device without read/write access; a
// handler that disarms, re-arms or destroys its own device, also in the
// middle of a batch; a stop that drops a pending hand-over; many devices
// given back at once, each reader stopped before its handle closes; the
// streams of many devices taken by one thread; a
// stress run of arming, disarming and destroying against readers at full
// speed; and clean destruction while readers run.

#include "tests/support/SimRig.h"
#include "hid/platform/ReaderThread.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

using namespace lydrano::testing;

using namespace lydrano::platform;

namespace {

// Feeds reports into a device as fast as its queue takes them (kept short, so
// the queue does not grow while a reader is stopped).
class Pusher {
public:
    explicit Pusher(std::shared_ptr<SimDevice> device)
        : thread_([this, device] {
              uint8_t n = 0;
              while (!quit_) {
                  if (device->queuedInputReports() < 16)
                      device->pushInputReport({0, n++, 0xAA});
                  else
                      std::this_thread::sleep_for(std::chrono::microseconds(50));
              }
          })
    {
    }
    ~Pusher()
    {
        quit_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// Pushes one report into each device every 10 ms (100 Hz, far from filling
// a batch), counting up from 0, until destroyed or told to stop for one.
class RatePusher {
public:
    explicit RatePusher(std::vector<std::shared_ptr<SimDevice>> devices)
        : devices_(std::move(devices)), thread_([this] {
              auto next = std::chrono::steady_clock::now();
              for (uint8_t n = 0; !quit_; ++n) {
                  for (size_t i = 0; i < devices_.size(); ++i)
                      if (i != skip_)
                          devices_[i]->pushInputReport({0, n});
                  next += std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~RatePusher()
    {
        quit_ = true;
        thread_.join();
    }
    void skip(size_t i) { skip_ = i; }

private:
    const std::vector<std::shared_ptr<SimDevice>> devices_;
    std::atomic<bool> quit_{false};
    std::atomic<size_t> skip_{size_t(-1)};
    std::thread thread_;
};

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

const HidDevice::DataHandler ignore = [](HidDevice*, uint8_t, const uint8_t*, uint16_t) {};

} // namespace

class tst_ReaderThread : public QObject {
    Q_OBJECT
private slots:
    void deliversInOrderOneAtATime_data();
    void deliversInOrderOneAtATime();
    void idleReaderSleepsAndStopsAtOnce();
    void deviceWithoutReadWriteHasNoReader();
    void readerEndsWhenDeviceGoes();
    void handlerActsOnItsOwnDevice_data();
    void handlerActsOnItsOwnDevice();
    void stopDropsPendingHandOver_data();
    void stopDropsPendingHandOver();
    void batchPauseFollowsTheRate_data();
    void batchPauseFollowsTheRate();
    void givingBackManyStopsEveryReaderBeforeClosing();
    void streamsOfManyDevicesAreTakenByOneThread();
    void stressArmDisarmDestroy();
    void destructionWithReadersRunning_data();
    void destructionWithReadersRunning();
};

void tst_ReaderThread::deliversInOrderOneAtATime_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("fewer than a batch") << 20;
    QTest::newRow("more than a batch") << 1 + ReaderThread::MaxBatch + 10;
}

// Report k is: ID k+1, then k bytes of value k, all queued before the device
// is armed. The handler spins a nested event loop each time; a reader that
// did not wait for it would deliver the next report inside, or take more
// from the device meanwhile. The first report comes alone, the rest in
// batches of at most MaxBatch, each taken only after the last was handled.
void tst_ReaderThread::deliversInOrderOneAtATime()
{
    QFETCH(int, count);
    SimRig rig;
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext(); // no default handler: not armed yet
    QVERIFY(!dev->readerRunning());
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> report(size_t(k) + 1, uint8_t(k));
        report[0] = uint8_t(k + 1);
        a->pushInputReport(report);
    }

    std::vector<int> ids, sizes, queuedDuring;
    bool sane = true; // main thread, right device, right bytes, not re-entered
    int depth = 0;
    dev->setOnData([&](HidDevice* d, uint8_t id, const uint8_t* data, uint16_t size) {
        sane = sane && depth++ == 0 && onMainThread() && d == dev.get()
               && std::all_of(data, data + size, [&](uint8_t b) { return b == size; });
        ids.push_back(id);
        sizes.push_back(size);
        queuedDuring.push_back(int(a->queuedInputReports()));
        QTest::qWait(5);
        --depth;
    });
    QVERIFY(dev->readerRunning());

    QTRY_COMPARE(ids.size(), size_t(count));
    QVERIFY(sane);
    int left = count - 1; // in the device's queue while report 0 is handled
    for (int k = 0; k < count; ++k) {
        QCOMPARE(ids[k], k + 1);
        QCOMPARE(sizes[k], k);
        if (k % ReaderThread::MaxBatch == 1) // the first of a batch
            left = std::max(0, left - ReaderThread::MaxBatch);
        QCOMPARE(queuedDuring[k], left);
    }
}

// An armed reader on a silent device makes one read and sleeps in it: it
// does not time out and read again. Once the reports that came have been
// delivered it sleeps in a read again, well past the batches' ticks. A
// disarm wakes the read and returns well before a read timeout of the old
// polling reader (50 ms) would have ended it.
void tst_ReaderThread::idleReaderSleepsAndStopsAtOnce()
{
    SimRig rig;
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext();
    int delivered = 0;
    dev->setOnData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++delivered; });
    QVERIFY(waitWithoutEvents([&] { return a->readCalls() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCOMPARE(a->readCalls(), 1);

    for (uint8_t k = 0; k < 3; ++k)
        a->pushInputReport({0, k});
    QTRY_COMPARE(delivered, 3);
    // A batch's pause may still be under way, with one more look at the
    // device after it; past the longest the reader is in a read again.
    std::this_thread::sleep_for(ReaderThread::MaxPause + ReaderThread::Tick);
    QVERIFY(waitWithoutEvents([&] { return a->readsInProgress() == 1; }));
    const int reads = a->readCalls();
    std::this_thread::sleep_for(ReaderThread::MaxPause + ReaderThread::Tick);
    QCOMPARE(a->readCalls(), reads);
    QCOMPARE(a->readsInProgress(), 1);

    const auto start = std::chrono::steady_clock::now();
    dev->setOnData({});
    const auto stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QVERIFY(!dev->readerRunning());
    // The read above blocks without a timeout (no read call meanwhile), so
    // only the stop's wake-up can end it; the bound is far above a wake-up
    // on a loaded machine or under Wine, and far below a stop that waits for
    // the main thread.
    QVERIFY2(stopMs < 500, qPrintable(QStringLiteral("the disarm took %1 ms").arg(stopMs)));
}

void tst_ReaderThread::deviceWithoutReadWriteHasNoReader()
{
    SimRig rig;
    int hits = 0;
    rig.ctl->setOnDeviceData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++hits; });
    auto a = rig.plug("A");
    a->description().readWrite = false;
    QVERIFY(catchUp());

    auto dev = rig.ctl->checkOutNext();
    QVERIFY(dev); // listed all the same
    QVERIFY(!dev->readWrite());
    QVERIFY(dev->onData());
    QVERIFY(!dev->readerRunning());
    dev->setOnData(ignore);
    QVERIFY(!dev->readerRunning());
    a->pushInputReport({0, 1});
    QVERIFY(catchUp());
    QCOMPARE(hits, 0);
    QCOMPARE(a->queuedInputReports(), size_t(1));
}

void tst_ReaderThread::readerEndsWhenDeviceGoes()
{
    SimRig rig;
    rig.sim->setAutoReport(false);
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext();
    dev->setOnData(ignore);
    QVERIFY(dev->readerRunning());

    rig.sim->unplug(a);
    QTRY_VERIFY(!dev->readerRunning());
    QVERIFY(dev->pluggedIn()); // no scan yet
    dev->setOnData({});        // joins the ended reader
    dev.reset();
    QCOMPARE(a->openHandles(), 0);
}

void tst_ReaderThread::handlerActsOnItsOwnDevice_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("toFirst");
    QTest::addColumn<int>("toSecond");
    QTest::addColumn<int>("leftQueued");
    QTest::addColumn<int>("at"); // the report whose handling acts
    // Report 1 comes alone; reports 2 and 3 come as one batch.
    QTest::newRow("disarms it: the rest stay unread") << "disarm" << 1 << 0 << 2 << 1;
    QTest::newRow("destroys it: the rest stay unread") << "destroy" << 1 << 0 << 2 << 1;
    QTest::newRow("re-arms it: a new reader takes the rest") << "rearm" << 1 << 2 << 0 << 1;
    QTest::newRow("disarms it inside a batch: the batch's rest is dropped") << "disarm" << 2 << 0 << 0 << 2;
    QTest::newRow("destroys it inside a batch: the batch's rest is dropped") << "destroy" << 2 << 0 << 0 << 2;
    QTest::newRow("re-arms it inside a batch: the batch's rest is dropped") << "rearm" << 2 << 0 << 0 << 2;
}

void tst_ReaderThread::handlerActsOnItsOwnDevice()
{
    QFETCH(QString, action);
    QFETCH(int, toFirst);
    QFETCH(int, toSecond);
    QFETCH(int, leftQueued);
    QFETCH(int, at);

    SimRig rig;
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext();
    for (uint8_t n = 1; n <= 3; ++n)
        a->pushInputReport({0, n});

    int first = 0, second = 0;
    const HidDevice::DataHandler secondHandler = [&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++second; };
    dev->setOnData([&](HidDevice* d, uint8_t, const uint8_t* data, uint16_t) {
        ++first;
        if (data[0] != at) {
        } else if (action == "disarm") {
            d->setOnData({});
        } else if (action == "destroy") {
            dev.reset(); // the handler running now is a copy; nothing touches the object after this
        } else {
            d->setOnData({});
            d->setOnData(secondHandler);
        }
    });

    QTRY_COMPARE(first + second, toFirst + toSecond);
    QVERIFY(catchUp());
    QVERIFY(catchUp());
    QCOMPARE(first, toFirst);
    QCOMPARE(second, toSecond);
    QCOMPARE(a->queuedInputReports(), size_t(leftQueued));
    if (action == "destroy")
        QCOMPARE(a->openHandles(), 0);
    else
        QCOMPARE(dev->readerRunning(), action == "rearm");
}

void tst_ReaderThread::stopDropsPendingHandOver_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("batch"); // reports in the pending hand-over
    QTest::newRow("one report, disarmed") << false << 1;
    QTest::newRow("one report, destroyed") << true << 1;
    QTest::newRow("a batch of five, disarmed") << false << 5;
    QTest::newRow("a batch of five, destroyed") << true << 5;
}

// The reader has taken the reports and posted (or is about to post) their
// hand-over; the main thread stops it before handling events. The posted
// call must then do nothing: no handler call, no touch of a destroyed
// object. A batch is had by queuing its reports while the report before it
// is still pending, then letting that one through.
void tst_ReaderThread::stopDropsPendingHandOver()
{
    QFETCH(bool, destroy);
    QFETCH(int, batch);
    SimRig rig;
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext();
    int hits = 0;
    dev->setOnData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++hits; });

    a->pushInputReport({0, 1});
    QVERIFY(waitWithoutEvents([&] { return a->queuedInputReports() == 0; }));
    int before = 0;
    if (batch > 1) {
        for (int k = 0; k < batch; ++k)
            a->pushInputReport({0, 2});
        QVERIFY(catchUp());
        QCOMPARE(hits, 1);
        before = 1;
        QVERIFY(waitWithoutEvents([&] { return a->queuedInputReports() == 0; }));
    }
    if (destroy)
        dev.reset();
    else
        dev->setOnData({});
    QVERIFY(catchUp());
    QCOMPARE(hits, before);
}

void tst_ReaderThread::batchPauseFollowsTheRate_data()
{
    using std::chrono::milliseconds;
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("nextMs");
    const int tick = int(ReaderThread::Tick.count()), longest = int(ReaderThread::MaxPause.count());
    const int full = ReaderThread::MaxBatch;
    QTest::newRow("few at the shortest: doubled") << tick << 2 << 2 * tick;
    QTest::newRow("few at the longest: kept") << longest << 3 << longest;
    QTest::newRow("few below the longest: doubled, not past it") << longest - 1 << 3 << longest;
    QTest::newRow("a quarter: kept") << 4 * tick << full / 4 << 4 * tick;
    QTest::newRow("a half: kept") << 4 * tick << full / 2 << 4 * tick;
    QTest::newRow("more than a half: halved") << 4 * tick << full / 2 + 1 << 2 * tick;
    QTest::newRow("more than a half at the shortest: kept") << tick << full - 1 << tick;
    QTest::newRow("a full batch: no pause") << longest << full << 0;
    QTest::newRow("after no pause, not full: the shortest") << 0 << full - 1 << tick;
    QTest::newRow("after no pause, full again: none") << 0 << full << 0;
}

void tst_ReaderThread::batchPauseFollowsTheRate()
{
    QFETCH(int, pauseMs);
    QFETCH(int, taken);
    QFETCH(int, nextMs);
    QCOMPARE(ReaderThread::nextPause(std::chrono::milliseconds(pauseMs), taken).count(), nextMs);
}

// Many device objects given back at once (destroyDevices, as a rebuild does
// it), their readers caught in both places a stop must end: half of them
// in a hand-over of a report already taken, half asleep in a read, and one
// device disarmed. When the call returns, every reader has left its read
// before its handle closed, every handle is closed, and none of the taken
// reports reaches a handler, then or later. The devices go back to the
// controller whole: handed out again, each delivers once more.
void tst_ReaderThread::givingBackManyStopsEveryReaderBeforeClosing()
{
    constexpr int Count = 40;
    SimRig rig;
    std::vector<std::shared_ptr<SimDevice>> sims;
    for (int i = 0; i < Count; ++i)
        sims.push_back(rig.plug(QString("D%1").arg(i)));
    int hits = 0;
    rig.ctl->setOnDeviceData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++hits; });
    QVERIFY(catchUp());
    Devices out = handOutAll(*rig.ctl);
    QCOMPARE(out.size(), size_t(Count));
    out[1]->setOnData({});

    const auto inHandOver = [](int i) { return i % 2 == 0; };
    for (int i = 0; i < Count; ++i)
        if (inHandOver(i))
            sims[i]->pushInputReport({0, 1});
    QVERIFY(waitWithoutEvents([&] {
        for (int i = 0; i < Count; ++i) {
            const int reading = inHandOver(i) || i == 1 ? 0 : 1;
            if (sims[i]->queuedInputReports() != 0 || sims[i]->readsInProgress() != reading)
                return false;
        }
        return true;
    }));

    destroyDevices(std::exchange(out, {}));
    for (int i = 0; i < Count; ++i) {
        QCOMPARE(sims[i]->closedDuringRead(), 0);
        QCOMPARE(sims[i]->readsInProgress(), 0);
        QCOMPARE(sims[i]->openHandles(), 0);
    }
    QVERIFY(catchUp());
    QCOMPARE(hits, 0);

    out = handOutAll(*rig.ctl);
    QCOMPARE(out.size(), size_t(Count));
    for (const auto& sim : sims)
        sim->pushInputReport({0, 2});
    QTRY_COMPARE(hits, Count - 1); // the disarmed one's replacement starts disarmed
    QCOMPARE(sims[1]->queuedInputReports(), size_t(1));
}

// Devices streaming at the same time: the batches of all of them are taken
// by one thread (not each by its own reader), every report arrives, in order
// per device, and a device that goes in the middle of its stream ends its
// reader without holding up the others.
void tst_ReaderThread::streamsOfManyDevicesAreTakenByOneThread()
{
    constexpr int Count = 6;
    SimRig rig;
    std::vector<std::shared_ptr<SimDevice>> sims;
    for (int i = 0; i < Count; ++i)
        sims.push_back(rig.plug(QString("D%1").arg(i)));
    std::map<HidDevice*, std::vector<uint8_t>> got;
    rig.ctl->setOnDeviceData([&](HidDevice* d, uint8_t, const uint8_t* data, uint16_t) { got[d].push_back(data[0]); });
    QVERIFY(catchUp());
    Devices out = handOutAll(*rig.ctl);
    QCOMPARE(out.size(), size_t(Count));
    const auto takenBy = [&](size_t i) { return sims[i]->lastBatchReader(); };
    {
        RatePusher pusher(sims);
        QTRY_VERIFY(std::all_of(sims.begin(), sims.end(), [](const auto& s) { return s->lastBatchReader() != std::thread::id(); }));
        QTest::qWait(int(2 * ReaderThread::MaxPause.count()));
        for (size_t i = 0; i < Count; ++i) {
            QCOMPARE(takenBy(i), takenBy(0));
            QVERIFY(takenBy(i) != std::this_thread::get_id());
        }

        pusher.skip(0);
        rig.sim->unplug(sims[0]);
        QTRY_VERIFY(!out[0]->readerRunning());
        const size_t before = got[out[1].get()].size();
        QTRY_VERIFY(got[out[1].get()].size() > before + 20);
        for (size_t i = 1; i < Count; ++i)
            QVERIFY(out[i]->readerRunning());
    }
    QTRY_VERIFY(std::all_of(sims.begin() + 1, sims.end(), [](const auto& s) { return s->queuedInputReports() == 0; }));
    QVERIFY(catchUp());
    QCOMPARE(got.size(), size_t(Count));
    for (const auto& [device, values] : got) {
        QVERIFY(values.size() > 10);
        for (size_t k = 1; k < values.size(); ++k)
            QCOMPARE(values[k], uint8_t(values[k - 1] + 1));
    }
}

void tst_ReaderThread::stressArmDisarmDestroy()
{
    constexpr int DeviceCount = 2;
    constexpr int Rounds = 400;
    SimRig rig;
    std::vector<std::shared_ptr<SimDevice>> sims;
    for (int i = 0; i < DeviceCount; ++i)
        sims.push_back(rig.plug(QString("D%1").arg(i)));
    QVERIFY(catchUp());

    std::vector<HidDevice*> live;
    int delivered = 0;
    bool sane = true; // main thread, a live object, never re-entered
    int depth = 0;
    const HidDevice::DataHandler handler = [&](HidDevice* d, uint8_t, const uint8_t* data, uint16_t size) {
        sane = sane && depth++ == 0 && onMainThread() && std::count(live.begin(), live.end(), d) == 1
               && size == 2 && data[1] == 0xAA;
        if (++delivered % 50 == 0)
            d->setOnData({}); // now and then a handler disarms its own device
        --depth;
    };
    rig.ctl->setOnDeviceData(handler);
    Devices out;
    auto handOut = [&] {
        out = handOutAll(*rig.ctl);
        live.clear();
        for (const auto& d : out)
            live.push_back(d.get());
    };
    handOut();
    QCOMPARE(out.size(), size_t(DeviceCount));

    {
        std::vector<std::unique_ptr<Pusher>> pushers;
        for (const auto& s : sims)
            pushers.push_back(std::make_unique<Pusher>(s));
        for (int round = 0; round < Rounds; ++round) {
            HidDevice& d = *out[size_t(round) % DeviceCount];
            switch (round % 4) {
            case 0: d.setOnData({}); d.setOnData(handler); break;
            case 1: d.setOnData(handler); break;
            case 2: out.clear(); handOut(); break; // give back with readers running, hand out again
            case 3: d.setOnData({}); break;
            }
            QCoreApplication::processEvents();
        }

        // Still delivering after all that.
        const int before = delivered;
        for (const auto& d : out)
            d->setOnData(handler);
        QTRY_VERIFY(delivered > before + 10);
    }
    QVERIFY(sane);
    out.clear();
    for (const auto& s : sims)
        QCOMPARE(s->openHandles(), 0);
}

void tst_ReaderThread::destructionWithReadersRunning_data()
{
    QTest::addColumn<bool>("controllerFirst");
    QTest::newRow("devices first") << false;
    QTest::newRow("controller first") << true;
}

void tst_ReaderThread::destructionWithReadersRunning()
{
    QFETCH(bool, controllerFirst);
    auto rig = std::make_unique<SimRig>();
    std::vector<std::shared_ptr<SimDevice>> sims;
    for (int i = 0; i < 3; ++i)
        sims.push_back(rig->plug(QString("D%1").arg(i)));
    int delivered = 0;
    rig->ctl->setOnDeviceData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++delivered; });
    QVERIFY(catchUp());
    Devices out = handOutAll(*rig->ctl);

    std::vector<std::unique_ptr<Pusher>> pushers;
    for (const auto& s : sims)
        pushers.push_back(std::make_unique<Pusher>(s));
    QTRY_VERIFY(delivered > 30);

    if (controllerFirst)
        rig.reset();
    out.clear();
    rig.reset();
    pushers.clear();
    for (const auto& s : sims)
        QCOMPARE(s->openHandles(), 0);
    QVERIFY(catchUp()); // nothing posted by a reader is left to run
}

QTEST_GUILESS_MAIN(tst_ReaderThread)
#include "tst_readerthread.moc"
