// The controller's list rules on virtual devices: the hand-out order (known
// devices first, newcomers after), devices that cannot be opened, give-back
// and the handler a replacement object takes over, the plugged-in flag, the
// change notification (initial, only on change, the single deferred rescan
// while a notification is handled), and what the device object forwards.

#include "tests/support/SimRig.h"

#include <QEventLoop>

using namespace lydrano::testing;

using namespace lydrano::platform;

namespace {

// A backend whose device list the test writes directly: unlike the sim's, its
// paths can come back (as /dev/hidrawN does on Linux).
class ListBackend : public Backend {
public:
    std::vector<DeviceInfo>* present = nullptr;

    std::vector<DeviceInfo> enumerate() override { return *present; }
    OpenResult open(const std::string&) override { return {std::make_unique<ClosedHandle>()}; }
    void setChangeCallback(std::function<void()>) override {}

private:
    struct ClosedHandle : DeviceHandle {
        bool readWrite() const override { return false; }
        int readInput(std::span<uint8_t>, int) override { return -1; }
        bool setOutputReport(std::span<const uint8_t>) override { return false; }
        int getInputReport(std::span<uint8_t>) override { return -1; }
        int outputReportLength() override { return 0; }
        bool setInputQueueLength(Queue, int) override { return true; }
    };
};

} // namespace

Q_DECLARE_METATYPE(DeviceInfo)

class TestHidController : public QObject {
    Q_OBJECT
private slots:
    void initialScanIsQueuedAndNotifies_data();
    void initialScanIsQueuedAndNotifies();
    void notifiesOnlyWhenDevicesCameOrWent();
    void changeDuringNotificationIsTakenInOnce_data();
    void changeDuringNotificationIsTakenInOnce();
    void handOutKeepsKnownDevicesFirst();
    void deviceIdentityAtRescan_data();
    void deviceIdentityAtRescan();
    void unopenableDeviceIsSkippedAndRetried();
    void replacementTakesOverHandler_data();
    void replacementTakesOverHandler();
    void unpluggedDeviceIsForgotten();
    void deviceForwardsToHandle();
    void controllerDestroyedFirstDetachesDevices();
};

void TestHidController::initialScanIsQueuedAndNotifies_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::newRow("no devices") << QStringList{};
    QTest::newRow("two devices") << QStringList{"A", "B"};
}

void TestHidController::initialScanIsQueuedAndNotifies()
{
    QFETCH(QStringList, present);
    SimRig rig;
    rig.sim->setAutoReport(false);
    for (const QString& name : present)
        rig.plug(name);

    // Nothing is scanned while the owner is being built.
    QCOMPARE(rig.notifications, 0);
    QVERIFY(!rig.ctl->checkOutNext());

    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 1);
    const Devices devices = handOutAll(*rig.ctl);
    QCOMPARE(products(devices), present);
}

void TestHidController::notifiesOnlyWhenDevicesCameOrWent()
{
    SimRig rig;
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 1);

    rig.sim->reportChange(); // a node event for something else
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 1);

    auto a = rig.plug("A");
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 2);

    rig.sim->reportChange();
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 2);

    rig.sim->unplug(a);
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 3);

    // A change found by a direct rescan is still told by the next notification.
    rig.sim->setAutoReport(false);
    rig.plug("B");
    QVERIFY(rig.ctl->rescan());
    QCOMPARE(rig.notifications, 3);
    rig.sim->reportChange();
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, 4);
}

void TestHidController::changeDuringNotificationIsTakenInOnce_data()
{
    QTest::addColumn<bool>("plugMeanwhile");
    QTest::addColumn<int>("notificationsAfter");
    QTest::addColumn<QStringList>("handedOutAfter");
    QTest::newRow("two devices plugged meanwhile: one more notification") << true << 3 << QStringList{"B", "C"};
    QTest::newRow("report without change meanwhile: none") << false << 2 << QStringList{};
}

// The handler of the notification for A's arrival spins a nested event loop
// (as a modal dialog would), in which more change reports arrive.
void TestHidController::changeDuringNotificationIsTakenInOnce()
{
    QFETCH(bool, plugMeanwhile);
    QFETCH(int, notificationsAfter);
    QFETCH(QStringList, handedOutAfter);

    SimRig rig;
    QVERIFY(catchUp());
    Devices inside;
    int notificationsInside = 0;
    rig.ctl->onDeviceChange = [&](HidController* sender) {
        QCOMPARE(sender, rig.ctl.get());
        if (++rig.notifications != 2)
            return;
        if (plugMeanwhile) {
            rig.plug("B");
            rig.plug("C");
        } else {
            rig.sim->reportChange();
        }
        QEventLoop nested;
        QMetaObject::invokeMethod(&nested, &QEventLoop::quit, Qt::QueuedConnection); // after the reports
        nested.exec();
        notificationsInside = rig.notifications;
        inside = handOutAll(*rig.ctl);
    };

    rig.plug("A");
    QTRY_COMPARE(rig.notifications, notificationsAfter);
    // The reports were not handled meanwhile: no nested notification, and no
    // rescan (B and C were not known yet).
    QCOMPARE(notificationsInside, 2);
    QCOMPARE(products(inside), QStringList{"A"});
    QVERIFY(catchUp());
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, notificationsAfter);
    const Devices after = handOutAll(*rig.ctl);
    QCOMPARE(products(after), handedOutAfter);
}

void TestHidController::handOutKeepsKnownDevicesFirst()
{
    SimRig rig;
    rig.sim->setAutoReport(false);
    rig.plug("A");
    auto b = rig.plug("B");
    QVERIFY(rig.ctl->rescan());

    Devices out = handOutAll(*rig.ctl);
    QCOMPARE(products(out), (QStringList{"A", "B"}));
    QVERIFY(!rig.ctl->checkOutNext()); // each once

    // The backend lists the newcomer first; the controller keeps it last.
    rig.plug("C", 0);
    QVERIFY(rig.ctl->rescan());
    QVERIFY(!rig.ctl->rescan());
    out.clear(); // give A and B back
    out = handOutAll(*rig.ctl);
    QCOMPARE(products(out), (QStringList{"A", "B", "C"}));

    rig.sim->unplug(b);
    QVERIFY(rig.ctl->rescan());
    out.clear();
    out = handOutAll(*rig.ctl);
    QCOMPARE(products(out), (QStringList{"A", "C"}));
}

void TestHidController::deviceIdentityAtRescan_data()
{
    const DeviceInfo before{"/dev/hidraw0", 0x152A, 0x83F0, "Tormel7", "", "0003:152A:83F0.0001"};
    QTest::addColumn<DeviceInfo>("after");
    QTest::addColumn<bool>("replaced");

    DeviceInfo d = before;
    d.product.clear();
    QTest::newRow("same device, product text not read this time") << d << false;
    d = before;
    d.instance = "0003:152A:83F0.0002";
    QTest::newRow("path reused by a replugged device") << d << true;
    d = before;
    d.productId = 0x83F1;
    QTest::newRow("path reused by another model") << d << true;
    d = before;
    d.path = "/dev/hidraw1";
    QTest::newRow("another path") << d << true;
}

// A device is one device as long as path, instance and IDs stay; otherwise
// the old object reads unplugged and the new device is handed out.
void TestHidController::deviceIdentityAtRescan()
{
    QFETCH(DeviceInfo, after);
    QFETCH(bool, replaced);
    std::vector<DeviceInfo> present{{"/dev/hidraw0", 0x152A, 0x83F0, "Tormel7", "", "0003:152A:83F0.0001"}};
    auto backend = std::make_unique<ListBackend>();
    backend->present = &present;
    HidController ctl(std::move(backend));
    QVERIFY(ctl.rescan());
    auto old = ctl.checkOutNext();

    present = {after};
    QCOMPARE(ctl.rescan(), replaced);
    QCOMPARE(old->pluggedIn(), !replaced);
    auto fresh = ctl.checkOutNext();
    QCOMPARE(bool(fresh), replaced);
    if (fresh)
        QVERIFY(fresh->pluggedIn());
    old.reset();
    fresh.reset();
    QCOMPARE(bool(ctl.checkOutNext()), true); // the present one, once more
}

void TestHidController::unopenableDeviceIsSkippedAndRetried()
{
    SimRig rig;
    rig.sim->setAutoReport(false);
    rig.plug("A");
    auto x = rig.plug("X");
    x->description().openable = false;
    rig.plug("B");
    QVERIFY(rig.ctl->rescan());

    QVERIFY(rig.ctl->refusedDevices().empty()); // nothing tried yet
    Devices out = handOutAll(*rig.ctl);
    QCOMPARE(products(out), (QStringList{"A", "B"}));
    const int attempts = x->openCount();
    QVERIFY(attempts >= 1);
    QCOMPARE(x->openHandles(), 0);
    // Named with the reason the backend gave, until it opens.
    auto refused = rig.ctl->refusedDevices();
    QCOMPARE(refused.size(), size_t(1));
    QCOMPARE(refused[0].info.product, "X");
    QVERIFY(refused[0].failure == OpenFailure::Other);
    x->description().openFailure = OpenFailure::AccessDenied;
    QVERIFY(!rig.ctl->checkOutNext());
    refused = rig.ctl->refusedDevices();
    QVERIFY(refused.size() == 1 && refused[0].failure == OpenFailure::AccessDenied);

    // Tried again at the next hand-out; once it opens it is handed out.
    QVERIFY(!rig.ctl->checkOutNext());
    QVERIFY(x->openCount() > attempts);
    x->description().openable = true;
    auto late = rig.ctl->checkOutNext();
    QVERIFY(late);
    QCOMPARE(late->productName(), "X");
    QVERIFY(!rig.ctl->checkOutNext());
    QVERIFY(rig.ctl->refusedDevices().empty());

    // Gone while refused: no longer named.
    late.reset();
    x->description().openable = false;
    QVERIFY(!rig.ctl->checkOutNext());
    QCOMPARE(rig.ctl->refusedDevices().size(), size_t(1));
    rig.sim->unplug(x);
    QVERIFY(rig.ctl->rescan());
    QVERIFY(rig.ctl->refusedDevices().empty());
}

void TestHidController::replacementTakesOverHandler_data()
{
    QTest::addColumn<QString>("change");   // what is done to the first object
    QTest::addColumn<QString>("receiver"); // who gets the replacement's reports
    QTest::newRow("untouched: default handler") << "none" << "default";
    QTest::newRow("handler replaced: the new one") << "other" << "other";
    QTest::newRow("disarmed: silent across give-back") << "disarm" << "";
}

void TestHidController::replacementTakesOverHandler()
{
    QFETCH(QString, change);
    QFETCH(QString, receiver);

    SimRig rig;
    QStringList got;
    rig.ctl->setOnDeviceData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { got << "default"; });
    auto a = rig.plug("A");
    QVERIFY(catchUp());

    auto first = rig.ctl->checkOutNext();
    QVERIFY(first->readerRunning());
    if (change == "other")
        first->setOnData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { got << "other"; });
    else if (change == "disarm")
        first->setOnData({});
    first.reset();

    auto replacement = rig.ctl->checkOutNext();
    QVERIFY(replacement);
    QCOMPARE(a->openCount(), 2);
    a->pushInputReport({0, 1, 2});
    if (receiver.isEmpty()) {
        QVERIFY(!replacement->onData());
        QVERIFY(!replacement->readerRunning());
        QVERIFY(catchUp());
        QCOMPARE(a->queuedInputReports(), size_t(1)); // nobody reads it
    } else {
        QTRY_COMPARE(got, QStringList{receiver});
    }
}

void TestHidController::unpluggedDeviceIsForgotten()
{
    SimRig rig;
    int defaultHits = 0;
    rig.ctl->setOnDeviceData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++defaultHits; });
    auto a = rig.plug("A");
    QVERIFY(catchUp());
    auto old = rig.ctl->checkOutNext();
    old->setOnData({}); // silenced: only unplug and replug bring the default back
    const int before = rig.notifications;

    rig.sim->unplug(a);
    QVERIFY(old->pluggedIn()); // until the controller's scan has run
    QVERIFY(catchUp());
    QCOMPARE(rig.notifications, before + 1);
    QVERIFY(!old->pluggedIn());

    auto again = rig.plug("A");
    QVERIFY(catchUp());
    QVERIFY(!old->pluggedIn()); // never true again for that object
    auto fresh = rig.ctl->checkOutNext();
    QVERIFY(fresh);
    QVERIFY(fresh->pluggedIn());
    QVERIFY(fresh->readerRunning()); // a new device: default handler
    again->pushInputReport({0, 9});
    QTRY_COMPARE(defaultHits, 1);

    old.reset();
    QCOMPARE(a->openHandles(), 0);
    QVERIFY(!rig.ctl->checkOutNext()); // the gone one is forgotten, the fresh one is out
}

void TestHidController::deviceForwardsToHandle()
{
    SimRig rig;
    auto a = rig.plug("A");
    std::vector<uint8_t> sent;
    a->onSetOutputReport = [&](std::span<const uint8_t> r) {
        sent.assign(r.begin(), r.end());
        return true;
    };
    a->onGetInputReport = [&](std::span<uint8_t> r) {
        r[1] = 0x42;
        return 10; // a short report: the count passes through unchanged
    };
    QVERIFY(catchUp());
    auto dev = rig.ctl->checkOutNext();

    QCOMPARE(dev->vendorId(), 0x152A);
    QCOMPARE(dev->productId(), 0x83F0);
    QCOMPARE(dev->outputReportByteLength(), 65);

    const std::vector<uint8_t> report{0, 1, 0x20, 0};
    QVERIFY(dev->setOutputReport(report));
    QCOMPARE(sent, report);
    std::vector<uint8_t> in(64, 0);
    QCOMPARE(dev->getInputReport(in), 10);
    QCOMPARE(in[1], 0x42);

    // Unplugged, before any scan: the transfers fail and reach no hook.
    rig.sim->unplug(a);
    sent.clear();
    in[1] = 0;
    QVERIFY(!dev->setOutputReport(report));
    QCOMPARE(dev->getInputReport(in), -1);
    QVERIFY(sent.empty());
    QCOMPARE(in[1], 0);
}

void TestHidController::controllerDestroyedFirstDetachesDevices()
{
    auto rig = std::make_unique<SimRig>();
    auto a = rig->plug("A");
    rig->ctl->setOnDeviceData([](HidDevice*, uint8_t, const uint8_t*, uint16_t) {});
    QVERIFY(catchUp());
    auto dev = rig->ctl->checkOutNext();
    QVERIFY(dev->readerRunning());
    a->pushInputReport({0, 1});

    rig.reset();
    QCOMPARE(a->openHandles(), 0);
    QVERIFY(!dev->pluggedIn());
    QVERIFY(!dev->readerRunning());
    QCOMPARE(dev->outputReportByteLength(), 0);
    const std::vector<uint8_t> report{0, 1};
    QVERIFY(!dev->setOutputReport(report));
    dev->setOnData([](HidDevice*, uint8_t, const uint8_t*, uint16_t) {});
    QVERIFY(!dev->readerRunning());
    QVERIFY(catchUp()); // a hand-over posted before the end finds nothing
    dev.reset();
}

QTEST_GUILESS_MAIN(TestHidController)
#include "tst_hidcontroller.moc"
