// The device registry of the device link on its own, without a window (this
// test links neither Widgets nor the windows): the listing walk it shares
// with lydrano-address, the rebuild decision, the listing with each device's
// input queues, the selection by name, and a rebuild among many devices whose
// readers all run, on the sim backend.

#include "hid/link/DeviceListing.h"
#include "hid/link/DeviceRegistry.h"
#include "hid/platform/sim/SimBackend.h"
#include "tests/support/SimRig.h"

#include <QTest>


#include <memory>
#include <set>
#include <vector>

using namespace lydrano::testing;

using lydrano::link::DeviceRegistry;
using lydrano::platform::OpenFailure;
using lydrano::platform::SimBackend;
using lydrano::platform::SimDeviceDescription;

namespace {

SimDeviceDescription instrument(const char* product)
{
    return {.vendorId = 0x152A, .productId = 0x83F0, .product = product};
}

SimDeviceDescription mouse()
{
    return {.vendorId = 0x046D, .productId = 0xC077, .product = "Mouse"};
}

// "Mouse" is no instrument; "name:denied" and "name:other" cannot be opened.
SimDeviceDescription described(const QString& text)
{
    const QStringList parts = text.split(u':');
    SimDeviceDescription description = parts[0] == "Mouse" ? mouse() : instrument("");
    description.product = parts[0];
    if (parts.size() > 1) {
        description.openable = false;
        description.openFailure = parts[1] == "denied" ? OpenFailure::AccessDenied : OpenFailure::Other;
    }
    return description;
}

QString rowText(const lydrano::link::ListedDevice& row)
{
    QString text = row.info.product + (row.instrument() ? " (instrument)" : "");
    if (!row.device)
        text += row.failure == OpenFailure::AccessDenied ? " not opened: access denied" : " not opened";
    return text;
}

enum class Current { None, PluggedIn, Gone };

} // namespace

Q_DECLARE_METATYPE(DeviceRegistry::Change)

class tst_DeviceRegistry : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void rebuild_data();
    void rebuild();
    void selectionByExactName();
    void rebuildAmongManyArmedDevices();
};

void tst_DeviceRegistry::listing_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("take"); // rows the walk takes; -1: all
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tried"); // the devices an open was tried on

    QTest::newRow("handed out in list order, then those not opened")
        << QStringList{"Tormel7", "Locked:denied", "Mouse", "Busy:other"} << -1
        << QStringList{"Tormel7 (instrument)", "Mouse", "Locked (instrument) not opened: access denied",
                       "Busy (instrument) not opened"}
        << QStringList{"Tormel7", "Locked", "Mouse", "Busy"};
    QTest::newRow("none present: no row") << QStringList{} << -1 << QStringList{} << QStringList{};
    QTest::newRow("a walk stopped at a row has opened none after it")
        << QStringList{"Locked:denied", "Tormel7", "Mouse", "ZENOlite"} << 1 << QStringList{"Tormel7 (instrument)"}
        << QStringList{"Locked", "Tormel7"};
}

void tst_DeviceRegistry::listing()
{
    QFETCH(QStringList, present);
    QFETCH(int, take);
    auto backend = std::make_unique<SimBackend>();
    std::vector<std::shared_ptr<lydrano::platform::SimDevice>> sims;
    for (const QString& text : present)
        sims.push_back(backend->plug(described(text)));
    lydrano::platform::HidController controller(std::move(backend));
    controller.rescan();

    QStringList rows;
    std::vector<std::unique_ptr<lydrano::platform::HidDevice>> devices; // given back before the controller
    lydrano::link::DeviceListing listing(controller);
    while (rows.size() != take) {
        std::optional<lydrano::link::ListedDevice> row = listing.next();
        if (!row)
            break;
        rows.append(rowText(*row));
        if (row->device)
            devices.push_back(std::move(row->device));
    }
    QStringList tried;
    for (size_t i = 0; i < sims.size(); ++i)
        if (sims[i]->openCount() > 0)
            tried.append(present[qsizetype(i)].section(u':', 0, 0));

    QTEST(rows, "rows");
    QTEST(tried, "tried");
}

void tst_DeviceRegistry::rebuild_data()
{
    QTest::addColumn<Current>("current");
    QTest::addColumn<DeviceRegistry::Change>("change");
    QTest::addColumn<QStringList>("rowsAfter"); // after the change has been taken in

    QTest::newRow("no current device: rebuilt with the new arrival")
        << Current::None << DeviceRegistry::Change::Rebuild
        << QStringList{"Tormel7", "Mouse", "ZENOlite", "Late [cannot open]"};
    QTest::newRow("current device plugged in: skipped, the listing stays")
        << Current::PluggedIn << DeviceRegistry::Change::Skipped
        << QStringList{"Tormel7", "Mouse", "ZENOlite"};
    QTest::newRow("current device gone: forgotten, then rebuilt without it")
        << Current::Gone << DeviceRegistry::Change::CurrentGone
        << QStringList{"Mouse", "ZENOlite", "Late [cannot open]"};
}

void tst_DeviceRegistry::rebuild()
{
    QFETCH(Current, current);
    QFETCH(DeviceRegistry::Change, change);
    QFETCH(QStringList, rowsAfter);

    auto backend = std::make_unique<SimBackend>();
    SimBackend* sim = backend.get();
    const auto tormel = sim->plug(instrument("Tormel7"));
    const auto mouseDevice = sim->plug(mouse());
    const auto zenolite = sim->plug(instrument("ZENOlite"));
    DeviceRegistry registry(std::move(backend));
    registry.HidCtl->rescan();
    registry.rebuild();
    QCOMPARE(registry.rowTexts(), (QStringList{"Tormel7", "Mouse", "ZENOlite"}));
    QCOMPARE(registry.MatchingDevices, (QStringList{"Tormel7", "ZENOlite"}));
    // The driver keeps 128 input reports for every listed device, on each of its two handles.
    using Queue = lydrano::platform::DeviceHandle::Queue;
    for (const auto& device : {tormel, mouseDevice, zenolite}) {
        QCOMPARE(device->inputQueueLength(Queue::Ordinary), 128);
        QCOMPARE(device->inputQueueLength(Queue::Overlapped), 128);
    }

    if (current != Current::None)
        registry.makeCurrent(0);
    if (current == Current::Gone)
        sim->unplug(tormel);
    SimDeviceDescription late = instrument("Late");
    late.openable = false;
    sim->plug(late);
    registry.HidCtl->rescan();

    QCOMPARE(registry.beginRebuild(), change);
    if (change != DeviceRegistry::Change::Skipped)
        registry.rebuild();
    QCOMPARE(registry.rowTexts(), rowsAfter);
    QCOMPARE(registry.CurrentDevice != nullptr, current == Current::PluggedIn);
    if (change != DeviceRegistry::Change::Skipped) {
        QCOMPARE(registry.UnopenedInstruments,
                 (QList<lydrano::link::UnopenedInstrument>{{"Late", OpenFailure::Other}}));
        QVERIFY(!registry.opened(registry.rowCount() - 1)); // the marked row has no device object
    }
}

void tst_DeviceRegistry::selectionByExactName()
{
    auto backend = std::make_unique<SimBackend>();
    backend->plug(instrument("Tormel7"));
    backend->plug(instrument("Tormel7"));
    DeviceRegistry registry(std::move(backend));
    registry.HidCtl->rescan();
    registry.rebuild();

    QCOMPARE(registry.rowOf("Tormel7"), 0); // two of one name: the first
    QCOMPARE(registry.rowOf("tormel7"), -1); // letter case counts
    registry.setReportHandler([](lydrano::platform::HidDevice*, uint8_t, const uint8_t*, uint16_t) {});
    registry.makeCurrent(1);
    QCOMPARE(registry.CurrentDevice, registry.deviceAt(1));
    QVERIFY(registry.deviceAt(1)->readerRunning()); // armed with the report handler
    registry.makeCurrent(-1); // nothing selected: the current one disarmed, none current
    QCOMPARE(registry.CurrentDevice, nullptr);
    QVERIFY(!registry.deviceAt(1)->readerRunning());
}

// Every listed device is armed with the report handler, as in the HID
// window, so a rebuild gives back as many running readers as there are
// devices. When the rebuild runs, half of the old readers hold a report they
// have taken (waiting in their hand-over), the others sleep in a read: none
// of the taken reports reaches the handler, no handle closes under a read,
// and every device is open once, by its new object. The listing is the
// same, and every new object delivers.
void tst_DeviceRegistry::rebuildAmongManyArmedDevices()
{
    constexpr int Count = 120;
    auto backend = std::make_unique<SimBackend>();
    std::vector<std::shared_ptr<lydrano::platform::SimDevice>> sims;
    for (int i = 0; i < Count; ++i)
        sims.push_back(backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = "ZENOlite",
                                      .serial = QString::number(i)}));
    DeviceRegistry registry(std::move(backend));
    std::set<lydrano::platform::HidDevice*> listed, delivered;
    int strays = 0; // reports from an object that is not listed (any more)
    registry.setReportHandler([&](lydrano::platform::HidDevice* device, uint8_t, const uint8_t*, uint16_t) {
        if (listed.contains(device))
            delivered.insert(device);
        else
            ++strays;
    });
    const auto listNow = [&] {
        listed.clear();
        for (int row = 0; row < registry.rowCount(); ++row)
            listed.insert(registry.deviceAt(row));
    };
    registry.HidCtl->rescan();
    registry.rebuild();
    listNow();
    const QStringList rows = registry.rowTexts();
    QCOMPARE(rows.size(), Count);

    for (int i = 0; i < Count; i += 2)
        sims[i]->pushInputReport({0, 1});
    QVERIFY(lydrano::testing::waitWithoutEvents([&] {
        for (int i = 0; i < Count; ++i)
            if (sims[i]->queuedInputReports() != 0 || sims[i]->readsInProgress() != i % 2)
                return false;
        return true;
    }));
    registry.rebuild();
    for (const auto& sim : sims) {
        QCOMPARE(sim->closedDuringRead(), 0);
        QCOMPARE(sim->openHandles(), 1);
    }
    QCOMPARE(registry.rowTexts(), rows);
    QCOMPARE(registry.MatchingDevices, rows);
    listNow();
    QVERIFY(lydrano::testing::catchUp());
    QCOMPARE(strays, 0);
    QVERIFY(delivered.empty());

    for (const auto& sim : sims)
        sim->pushInputReport({0, 2});
    QTRY_COMPARE(delivered.size(), size_t(Count));
    QCOMPARE(strays, 0);
}

QTEST_GUILESS_MAIN(tst_DeviceRegistry)
#include "tst_deviceregistry.moc"
