// The HID window's device registry over the real controller and the sim
// backend: rebuilds and their events, selection, report delivery, and the
// tester window itself.

#include "hid/HIDReader.h"
#include "hid/platform/sim/SimBackend.h"

#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using lydrano::platform::HidDevice;
using lydrano::platform::SimBackend;
using lydrano::platform::SimDevice;
using lydrano::platform::SimDeviceDescription;
using HIDReader::THID_Unit;

namespace {

constexpr int WaitMs = 10000;

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Records what the registry raises, in order, with the lists as they stood.
class Subscriber : public QObject {
public:
    explicit Subscriber(THID_Unit* unit) : unit_(unit) {}

    QStringList events;              // "OnError" / "OnChangeList", in order
    QList<QStringList> listAtEvent;  // DevListBox texts when each event was raised
    QList<QStringList> matching;     // MatchingDevices at each OnChangeList
    bool senderWasUnit = true;
    bool throwOnError = false;
    std::function<void()> duringError; // e.g. what a modal dialog lets run

    int changes() const { return int(events.count(QStringLiteral("OnChangeList"))); }

    void changeList(QObject* sender) { record(sender, QStringLiteral("OnChangeList")); matching << unit_->MatchingDevices; }
    void error(QObject* sender)
    {
        record(sender, QStringLiteral("OnError"));
        if (duringError)
            duringError();
        if (throwOnError)
            throw std::runtime_error("subscriber failed");
    }

private:
    void record(QObject* sender, const QString& event)
    {
        senderWasUnit = senderWasUnit && sender == unit_;
        events << event;
        listAtEvent << listTexts(unit_->DevListBox);
    }

    THID_Unit* unit_;
};

// The HID window over a sim backend, subscribed like the main window.
struct Registry {
    explicit Registry(const std::vector<SimDeviceDescription>& present = {})
    {
        auto backend = std::make_unique<SimBackend>();
        sim = backend.get();
        for (const SimDeviceDescription& description : present)
            devices.push_back(sim->plug(description));
        unit = std::make_unique<THID_Unit>(std::move(backend));
        sub = std::make_unique<Subscriber>(unit.get());
        unit->OnChangeList = lydrano::hid::TNotifyEvent(sub.get(), &Subscriber::changeList);
        unit->OnError = lydrano::hid::TNotifyEvent(sub.get(), &Subscriber::error);
        HIDReader::RxBuffer.fill(0);
    }

    // Lets the controller's start-up scan run, which rebuilds the lists.
    [[nodiscard]] bool started() { return QTest::qWaitFor([this] { return sub->changes() >= 1; }, WaitMs); }

    // Takes in the sim's changes at once and rebuilds, as a direct call does.
    void rescanAndRebuild()
    {
        unit->HidCtl->rescan();
        unit->HidCtlDeviceChange(nullptr);
    }

    SimBackend* sim = nullptr; // owned by the window's controller
    std::vector<std::shared_ptr<SimDevice>> devices;
    std::unique_ptr<Subscriber> sub; // outlives the window
    std::unique_ptr<THID_Unit> unit;
};

SimDeviceDescription instrument(const char* product, uint16_t productId = 0x83F0, const char* serial = "")
{
    return {.vendorId = 0x152A, .productId = productId, .product = product, .serial = serial};
}

SimDeviceDescription otherDevice(const char* product)
{
    return {.vendorId = 0x046D, .productId = 0xC077, .product = product};
}

// An input report as an instrument sends it: report ID 0, three header bytes,
// the word count, the payload.
std::vector<uint8_t> report(std::vector<uint8_t> payload)
{
    std::vector<uint8_t> r(std::max<size_t>(64, 5 + payload.size()), 0);
    r[1] = 0x01;
    r[2] = 0x20;
    r[4] = uint8_t(payload.size() / 2);
    std::copy(payload.begin(), payload.end(), r.begin() + 5);
    return r;
}

QByteArray rx(int from, int count)
{
    return QByteArray(reinterpret_cast<const char*>(HIDReader::RxBuffer.data()) + from, count);
}

} // namespace

using Descriptions = std::vector<SimDeviceDescription>;
Q_DECLARE_METATYPE(Descriptions)

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void startUpRebuild_data();
    void startUpRebuild();
    void instrumentIds_data();
    void instrumentIds();
    void listedUnderDisplayNames();
    void duplicateNamesSelectTheFirst();
    void selectDevice_data();
    void selectDevice();
    void rebuildSkippedWhileCurrentDevicePresent();
    void unplugOfCurrentDevice_data();
    void unplugOfCurrentDevice();
    void goneDeviceStaysListedWhileAnotherIsCurrent();
    void errorSubscriberRunsEventsMeanwhile();
    void rebuildBeforeFirstScan();
    void replacementsKeepHandlerDisarmedStaysSilent();
    void releaseThenSelectStopsNothing();
    void reportsOfAnyListedDeviceAppended();
    void showReadStopsAtEndOfRxBuffer();
    void deviceWithoutReadWriteListedButSilent();
    void unopenedDevicesListedMarked();
    void arrivalAndRemovalRebuild();
    void windowForm();
    void userClicksAndKeysSelect();
    void selectionOfNothingDisarms();
    void destructionStopsReadersAndClosesHandles();
};

void TestRegistry::startUpRebuild_data()
{
    QTest::addColumn<Descriptions>("present");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("matching");

    QTest::newRow("no HID device") << Descriptions{} << QStringList{} << QStringList{};
    QTest::newRow("no instrument among them")
        << Descriptions{otherDevice("Mouse"), otherDevice("Keyboard")} << QStringList{"Mouse", "Keyboard"} << QStringList{};
    QTest::newRow("instruments among others, in hand-out order")
        << Descriptions{otherDevice("Mouse"), instrument("Tormel7"), otherDevice("Pad"), instrument("ZENOlite", 0x83F2)}
        << QStringList{"Mouse", "Tormel7", "Pad", "ZENOlite"} << QStringList{"Tormel7", "ZENOlite"};
}

// The controller's start-up scan rebuilds both lists and raises
// OnChangeList, also when they come out empty.
void TestRegistry::startUpRebuild()
{
    QFETCH(Descriptions, present);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, matching);

    Registry r(present);
    QVERIFY(r.started());
    QCOMPARE(r.sub->events, QStringList{"OnChangeList"});
    QVERIFY(r.sub->senderWasUnit);
    QCOMPARE(listTexts(r.unit->DevListBox), listed);
    QCOMPARE(r.unit->MatchingDevices, matching);
    QCOMPARE(r.sub->matching.value(0), matching); // already in place when the event is raised
    QVERIFY(!r.unit->CurrentDevice);
    QCOMPARE(r.unit->DevListBox->selectedItems().size(), 0);
    for (int row = 0; row < listed.size(); ++row)
        QVERIFY(r.unit->deviceAt(row));
    QVERIFY(!r.unit->deviceAt(int(listed.size())));
}

void TestRegistry::instrumentIds_data()
{
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<bool>("isInstrument");

    // Written out: rows made from the table itself would pass whatever it holds.
    QTest::newRow("045B/2000") << 0x045B << 0x2000 << true;
    QTest::newRow("152A/83F0") << 0x152A << 0x83F0 << true;
    QTest::newRow("152A/83F1") << 0x152A << 0x83F1 << true;
    QTest::newRow("152A/83F2") << 0x152A << 0x83F2 << true;
    QTest::newRow("152A/83F3") << 0x152A << 0x83F3 << true;
    QTest::newRow("152A/83F4 next to the table") << 0x152A << 0x83F4 << false;
    QTest::newRow("045B with a 152A product ID") << 0x045B << 0x83F0 << false;
    QTest::newRow("152A with the 045B product ID") << 0x152A << 0x2000 << false;
    QTest::newRow("ordinary mouse") << 0x046D << 0xC077 << false;
}

// Only both IDs of one table row make a device an instrument; every device is
// listed in the tester window either way.
void TestRegistry::instrumentIds()
{
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(bool, isInstrument);

    Registry r({{.vendorId = uint16_t(vendorId), .productId = uint16_t(productId), .product = "Dev"}});
    QVERIFY(r.started());
    QCOMPARE(listTexts(r.unit->DevListBox), QStringList{"Dev"});
    QCOMPARE(r.unit->MatchingDevices, isInstrument ? QStringList{"Dev"} : QStringList{});
}

// Names come from the device's product and serial texts (the naming rules
// themselves are tabled in tst_registry_bytes).
void TestRegistry::listedUnderDisplayNames()
{
    Registry r({{.vendorId = 0x045B, .productId = 0x2000},
                instrument("Tormel7", 0x83F1, "S-17"),
                {.vendorId = 0x152A, .productId = 0x83F3, .serial = "9"}});
    QVERIFY(r.started());
    const QStringList names{"Device VID=045B PID=2000", "Tormel7 (Serial=S-17)", "Device VID=152A PID=83F3 (Serial=9)"};
    QCOMPARE(listTexts(r.unit->DevListBox), names);
    QCOMPARE(r.unit->MatchingDevices, names);
}

// Two instruments of one model without serial numbers share their name: both
// are listed in both lists, and selection takes the first in list order.
void TestRegistry::duplicateNamesSelectTheFirst()
{
    Registry r({otherDevice("Mouse"), instrument("Tormel7"), instrument("Tormel7", 0x83F1)});
    QVERIFY(r.started());
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Mouse", "Tormel7", "Tormel7"}));
    QCOMPARE(r.unit->MatchingDevices, (QStringList{"Tormel7", "Tormel7"}));

    QVERIFY(r.unit->SelectDevice("Tormel7"));
    QCOMPARE(r.unit->CurrentDevice, r.unit->deviceAt(1));
    QCOMPARE(r.unit->CurrentDevice->productId(), uint16_t(0x83F0));
    QCOMPARE(r.unit->DevListBox->currentRow(), 1);
}

void TestRegistry::selectDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("currentRow"); // of CurrentDevice and the selection afterwards

    // "Tormel7" is row 0 and current beforehand.
    QTest::newRow("exact name") << "ZENOlite (Serial=1)" << true << 1;
    QTest::newRow("the current device again") << "Tormel7" << true << 0;
    QTest::newRow("other letter case") << "zenolite (serial=1)" << false << 0;
    QTest::newRow("trailing blank") << "Tormel7 " << false << 0;
    QTest::newRow("name without its serial part") << "ZENOlite" << false << 0;
    QTest::newRow("unknown name") << "Nothing" << false << 0;
    QTest::newRow("empty name") << "" << false << 0;
}

// Names compare exactly; a name no item carries changes nothing, so the
// device current before stays current (and armed).
void TestRegistry::selectDevice()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, currentRow);

    Registry r({instrument("Tormel7"), instrument("ZENOlite", 0x83F2, "1")});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("Tormel7"));

    QCOMPARE(r.unit->SelectDevice(name), found);
    QCOMPARE(r.unit->CurrentDevice, r.unit->deviceAt(currentRow));
    QCOMPARE(r.unit->DevListBox->currentRow(), currentRow);
    QCOMPARE(r.unit->DevListBox->selectedItems().size(), 1);
    QVERIFY(r.unit->CurrentDevice->readerRunning());
}

// While a present device is current (a transfer may be talking to it), a
// rebuild does nothing at all; devices that arrived meanwhile are listed by
// the first rebuild after the device stopped being current.
void TestRegistry::rebuildSkippedWhileCurrentDevicePresent()
{
    Registry r({instrument("Tormel7"), otherDevice("Mouse")});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("Tormel7"));
    HidDevice* const current = r.unit->CurrentDevice;
    HidDevice* const other = r.unit->deviceAt(1);

    r.sim->setAutoReport(false);
    r.sim->plug(instrument("ZENOlite", 0x83F3));
    QVERIFY(r.unit->HidCtl->rescan());
    r.unit->HidCtlDeviceChange(r.unit->HidCtl);

    QCOMPARE(r.sub->events, QStringList{"OnChangeList"}); // the start-up one only
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Tormel7", "Mouse"}));
    QCOMPARE(r.unit->MatchingDevices, QStringList{"Tormel7"});
    QCOMPARE(r.unit->CurrentDevice, current);
    QCOMPARE(r.unit->deviceAt(0), current); // the same objects, not rebuilt
    QCOMPARE(r.unit->deviceAt(1), other);
    QCOMPARE(r.unit->DevListBox->currentRow(), 0);

    r.unit->ReleaseDevice();
    QVERIFY(!r.unit->CurrentDevice);
    r.unit->HidCtlDeviceChange(nullptr);
    QCOMPARE(r.sub->events, (QStringList{"OnChangeList", "OnChangeList"}));
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Tormel7", "Mouse", "ZENOlite"}));
    QCOMPARE(r.unit->MatchingDevices, (QStringList{"Tormel7", "ZENOlite"}));
    QCOMPARE(r.unit->DevListBox->selectedItems().size(), 0);
}

void TestRegistry::unplugOfCurrentDevice_data()
{
    QTest::addColumn<bool>("subscriberThrows");
    QTest::newRow("OnError subscriber returns") << false;
    QTest::newRow("OnError subscriber fails") << true;
}

// Unplugging the current device: the next rebuild raises OnError before it
// changes anything, then lists the rest and raises OnChangeList; a failing
// OnError subscriber does not stop it.
void TestRegistry::unplugOfCurrentDevice()
{
    QFETCH(bool, subscriberThrows);

    Registry r({instrument("Tormel7"), instrument("ZENOlite", 0x83F2), otherDevice("Mouse")});
    QVERIFY(r.started());
    r.sub->throwOnError = subscriberThrows;
    QVERIFY(r.unit->SelectDevice("Tormel7"));

    r.sim->unplug(r.devices[0]); // reported like a device-node change
    QTRY_COMPARE_WITH_TIMEOUT(r.sub->changes(), 2, WaitMs);

    QCOMPARE(r.sub->events, (QStringList{"OnChangeList", "OnError", "OnChangeList"}));
    QCOMPARE(r.sub->listAtEvent.value(1), (QStringList{"Tormel7", "ZENOlite", "Mouse"})); // OnError: nothing changed yet
    QCOMPARE(r.sub->listAtEvent.value(2), (QStringList{"ZENOlite", "Mouse"}));
    QCOMPARE(r.sub->matching.value(1), QStringList{"ZENOlite"});
    QVERIFY(!r.unit->CurrentDevice);
    QCOMPARE(r.unit->DevListBox->selectedItems().size(), 0);
    QCOMPARE(r.devices[0]->openHandles(), 0);
}

// A listed device that went away while another, present device was current
// stays listed (read as unplugged) and selectable until the next rebuild,
// which then reports it gone.
void TestRegistry::goneDeviceStaysListedWhileAnotherIsCurrent()
{
    Registry r({instrument("Tormel7"), instrument("ZENOlite", 0x83F2)});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("Tormel7"));

    r.sim->setAutoReport(false);
    r.sim->unplug(r.devices[1]);
    r.rescanAndRebuild(); // skipped: Tormel7 is current and present

    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Tormel7", "ZENOlite"}));
    HidDevice* const gone = r.unit->deviceAt(1);
    QVERIFY(gone && !gone->pluggedIn());
    QVERIFY(r.unit->deviceAt(0)->pluggedIn());

    QVERIFY(r.unit->SelectDevice("ZENOlite"));
    QCOMPARE(r.unit->CurrentDevice, gone);

    r.unit->HidCtlDeviceChange(nullptr);
    QCOMPARE(r.sub->events, (QStringList{"OnChangeList", "OnError", "OnChangeList"}));
    QCOMPARE(listTexts(r.unit->DevListBox), QStringList{"Tormel7"});
    QVERIFY(!r.unit->CurrentDevice);
}

// The OnError subscriber shows a modal dialog, so events and even a direct
// rebuild run inside it. The loss is reported once, and a device that
// arrived meanwhile is listed by the rescan that follows.
void TestRegistry::errorSubscriberRunsEventsMeanwhile()
{
    Registry r({instrument("Tormel7"), otherDevice("Mouse")});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("Tormel7"));
    r.sub->duringError = [&r] {
        r.sub->duringError = nullptr;
        r.sim->plug(instrument("ZENOlite", 0x83F2));
        QTest::qWait(20);
        r.unit->HidCtlDeviceChange(nullptr);
    };

    r.sim->unplug(r.devices[0]);
    QTRY_COMPARE_WITH_TIMEOUT(listTexts(r.unit->DevListBox), (QStringList{"Mouse", "ZENOlite"}), WaitMs);
    QCOMPARE(r.sub->events.count("OnError"), 1);
    QCOMPARE(r.sub->events.first(), QStringLiteral("OnChangeList"));
    QCOMPARE(r.sub->events.value(1), QStringLiteral("OnError"));
    QCOMPARE(r.unit->MatchingDevices, QStringList{"ZENOlite"});
    QVERIFY(!r.unit->CurrentDevice);
}

// A direct call before the controller's first scan has run finds nothing to
// hand out: both lists empty, OnChangeList raised. The scan then fills them.
void TestRegistry::rebuildBeforeFirstScan()
{
    Registry r({instrument("Tormel7"), otherDevice("Mouse")});
    r.unit->HidCtlDeviceChange(nullptr);
    QCOMPARE(r.sub->events, QStringList{"OnChangeList"});
    QCOMPARE(r.unit->DevListBox->count(), 0);
    QCOMPARE(r.unit->MatchingDevices, QStringList{});

    QTRY_COMPARE_WITH_TIMEOUT(r.sub->changes(), 2, WaitMs);
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Tormel7", "Mouse"}));
    QCOMPARE(r.unit->MatchingDevices, QStringList{"Tormel7"});
}

// Rebuilds replace every device object; each replacement keeps the handler
// of the object it replaces. So A, disarmed when B was selected over it,
// stays silent across rebuilds while B and the never-selected C deliver,
// until A is selected again.
void TestRegistry::replacementsKeepHandlerDisarmedStaysSilent()
{
    Registry r({instrument("A"), instrument("B", 0x83F1), otherDevice("C")});
    QVERIFY(r.started());
    SimDevice& a = *r.devices[0];
    SimDevice& b = *r.devices[1];
    SimDevice& c = *r.devices[2];

    QVERIFY(r.unit->SelectDevice("A"));
    QVERIFY(r.unit->SelectDevice("B")); // no ReleaseDevice between: A is disarmed
    r.unit->ReleaseDevice();
    r.unit->HidCtlDeviceChange(nullptr);
    r.unit->HidCtlDeviceChange(nullptr);
    QCOMPARE(r.sub->changes(), 3);
    QCOMPARE(a.openCount(), 3); // handed out anew by each rebuild

    QVERIFY(!r.unit->deviceAt(0)->readerRunning());
    QVERIFY(r.unit->deviceAt(1)->readerRunning());
    QVERIFY(r.unit->deviceAt(2)->readerRunning());

    a.pushInputReport(report({0xA1, 0xA2}));
    b.pushInputReport(report({0xB1, 0xB2}));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 2, WaitMs);
    QCOMPARE(rx(0, 2), QByteArray("\xB1\xB2"));
    c.pushInputReport(report({0xC1, 0xC2}));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 4, WaitMs);
    QCOMPARE(rx(2, 2), QByteArray("\xC1\xC2"));
    QCOMPARE(a.queuedInputReports(), size_t(1)); // nobody reads A

    QVERIFY(r.unit->SelectDevice("A"));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 6, WaitMs);
    QCOMPARE(rx(4, 2), QByteArray("\xA1\xA2"));
}

// ReleaseDevice forgets the current device without disarming it, so the next
// selection has nothing to stop.
void TestRegistry::releaseThenSelectStopsNothing()
{
    Registry r({instrument("A"), instrument("B", 0x83F1)});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("A"));
    r.unit->ReleaseDevice();
    QVERIFY(!r.unit->CurrentDevice);
    QVERIFY(r.unit->SelectDevice("B"));
    QVERIFY(r.unit->deviceAt(0)->readerRunning());
    QVERIFY(r.unit->deviceAt(1)->readerRunning());
}

// Every listed device delivers to ShowRead from its hand-out on, instrument or
// not; each report's words are appended at RxPos, a report with no words adds
// nothing.
void TestRegistry::reportsOfAnyListedDeviceAppended()
{
    Registry r({otherDevice("Mouse"), instrument("Tormel7")});
    QVERIFY(r.started());

    r.devices[0]->pushInputReport(report({0x10, 0x11, 0x12, 0x13}));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 4, WaitMs);
    r.devices[1]->pushInputReport(report({}));
    QTRY_COMPARE_WITH_TIMEOUT(r.devices[1]->queuedInputReports(), size_t(0), WaitMs);
    r.devices[1]->pushInputReport(report({0x20, 0x21}));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 6, WaitMs);
    QCOMPARE(rx(0, 7), QByteArray("\x10\x11\x12\x13\x20\x21\x00", 7));
}

// At the end of RxBuffer what fits is copied and RxPos stops at the end;
// later reports add nothing.
void TestRegistry::showReadStopsAtEndOfRxBuffer()
{
    Registry r;
    const uint8_t data[] = {0x01, 0x20, 0x00, 0x02, 0xAA, 0xBB, 0xCC, 0xDD};
    r.unit->RxPos = HIDReader::RxBufferSize - 3;
    r.unit->ShowRead(nullptr, 0, data, sizeof data);
    QCOMPARE(r.unit->RxPos, HIDReader::RxBufferSize);
    QCOMPARE(rx(HIDReader::RxBufferSize - 3, 3), QByteArray("\xAA\xBB\xCC"));
    r.unit->ShowRead(nullptr, 0, data, sizeof data);
    QCOMPARE(r.unit->RxPos, HIDReader::RxBufferSize);

    r.unit->RxPos = 0;
    r.unit->ShowRead(nullptr, 0, data, 6); // claims two words, delivers one
    QCOMPARE(r.unit->RxPos, 2);
    QCOMPARE(rx(0, 3), QByteArray("\xAA\xBB\x00", 3));
}

// A device opened without read and write access is listed and selectable,
// but has no reader.
void TestRegistry::deviceWithoutReadWriteListedButSilent()
{
    SimDeviceDescription readOnly = instrument("Tormel7");
    readOnly.readWrite = false;
    Registry r({readOnly});
    QVERIFY(r.started());
    QCOMPARE(r.unit->MatchingDevices, QStringList{"Tormel7"});
    QVERIFY(r.unit->SelectDevice("Tormel7"));
    QVERIFY(r.unit->CurrentDevice);
    QVERIFY(!r.unit->CurrentDevice->readerRunning());
}

// Devices that are there but could not be opened follow the opened ones in
// the tester, marked with the reason and not selectable; the instruments
// among them are in UnopenedInstruments, not in MatchingDevices. Once such a
// device opens, the next rebuild lists it like any other.
void TestRegistry::unopenedDevicesListedMarked()
{
    using lydrano::platform::OpenFailure;
    SimDeviceDescription locked = instrument("Tormel7", 0x83F0, "7");
    locked.openable = false;
    locked.openFailure = OpenFailure::AccessDenied;
    SimDeviceDescription busy = instrument("ZENOlite", 0x83F3);
    busy.openable = false;
    SimDeviceDescription lockedMouse = otherDevice("Mouse");
    lockedMouse.openable = false;
    lockedMouse.openFailure = OpenFailure::AccessDenied;
    Registry r({locked, instrument("Open"), busy, lockedMouse});
    QVERIFY(r.started());

    const QStringList listed{"Open", "Tormel7 (Serial=7) [cannot open: permission denied]", "ZENOlite [cannot open]",
                             "Mouse [cannot open: permission denied]"};
    QCOMPARE(listTexts(r.unit->DevListBox), listed);
    QCOMPARE(r.sub->listAtEvent.last(), listed); // in place when OnChangeList is raised
    QCOMPARE(r.unit->MatchingDevices, QStringList{"Open"});
    const QList<HIDReader::UnopenedInstrument> unopened{{"Tormel7 (Serial=7)", OpenFailure::AccessDenied},
                                                        {"ZENOlite", OpenFailure::Other}};
    QCOMPARE(r.unit->UnopenedInstruments, unopened);
    for (int row = 1; row < 4; ++row) {
        QVERIFY(!r.unit->deviceAt(row));
        QVERIFY(!(r.unit->DevListBox->item(row)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)));
    }
    QVERIFY(!r.unit->SelectDevice("Tormel7 (Serial=7)"));

    // A click on a marked item selects nothing and arms nothing.
    r.unit->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.unit.get()));
    QListWidget* list = r.unit->DevListBox;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!r.unit->CurrentDevice);

    // Access given: listed normally at the next rebuild.
    r.devices[0]->description().openable = true;
    r.rescanAndRebuild();
    QCOMPARE(listTexts(r.unit->DevListBox),
             (QStringList{"Tormel7 (Serial=7)", "Open", "ZENOlite [cannot open]", "Mouse [cannot open: permission denied]"}));
    QCOMPARE(r.unit->MatchingDevices, (QStringList{"Tormel7 (Serial=7)", "Open"}));
    QCOMPARE(r.unit->UnopenedInstruments, (QList<HIDReader::UnopenedInstrument>{{"ZENOlite", OpenFailure::Other}}));

    // Unplugged: gone from the tester too.
    r.sim->unplug(r.devices[2]);
    r.rescanAndRebuild();
    QVERIFY(r.unit->UnopenedInstruments.isEmpty());
    QCOMPARE(listTexts(r.unit->DevListBox).size(), 3);
}

// Arrivals and removals of devices that are not current rebuild the lists
// through the controller's notification; newcomers stand after the others.
void TestRegistry::arrivalAndRemovalRebuild()
{
    Registry r({otherDevice("Mouse"), instrument("Tormel7")});
    QVERIFY(r.started());
    r.sim->plug(instrument("ZENOlite", 0x83F2));
    QTRY_COMPARE_WITH_TIMEOUT(r.sub->changes(), 2, WaitMs);
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Mouse", "Tormel7", "ZENOlite"}));
    r.sim->unplug(r.devices[0]);
    QTRY_COMPARE_WITH_TIMEOUT(r.sub->changes(), 3, WaitMs);
    QCOMPARE(listTexts(r.unit->DevListBox), (QStringList{"Tormel7", "ZENOlite"}));
    QCOMPARE(r.unit->MatchingDevices, (QStringList{"Tormel7", "ZENOlite"}));
    QVERIFY(!r.sub->events.contains("OnError"));
    QCOMPARE(r.devices[0]->openHandles(), 0);
}

// The tester window as laid out: hidden at creation, centred, closing only
// hides it, the list follows the window's width.
void TestRegistry::windowForm()
{
    Registry r({instrument("Tormel7"), otherDevice("Mouse")});
    QVERIFY(r.started());
    THID_Unit& w = *r.unit;

    QVERIFY(w.isWindow());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("HID Tester - a HID utility"));
    QCOMPARE(w.size(), QSize(457, 466));
    QCOMPARE(w.minimumSize(), QSize(450 - 16, 500 - 38)); // 450 x 500 with the frame
    QCOMPARE(w.font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w.font().pixelSize(), 13);
    QCOMPARE(w.DevListBox->geometry(), QRect(-1, 0, 457, 129));
    QCOMPARE(w.Label1->text(), QStringLiteral("Label1"));
    QCOMPARE(w.Label1->pos(), QPoint(64, 256));
    QVERIFY(!w.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(w.geometry().center(), w.screen()->availableGeometry().center());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Label1->size(), w.Label1->sizeHint()); // sized to its text when first shown
    QCOMPARE(w.Label1->pos(), QPoint(64, 256));
    QCOMPARE(w.DevListBox->visualItemRect(w.DevListBox->item(1)).height(), 16);
    QCOMPARE(listTexts(w.DevListBox), (QStringList{"Tormel7", "Mouse"}));

    w.resize(640, 480);
    QTRY_COMPARE_WITH_TIMEOUT(w.DevListBox->geometry(), QRect(-1, 0, 640, 129), WaitMs);

    w.close(); // refused as a close: the window only hides
    QVERIFY(!w.isVisible());
    QVERIFY(w.SelectDevice("Mouse")); // still at work while hidden
}

// In the tester window the user's click on an item, also on the current one,
// and a key press moving the selection make that device current.
void TestRegistry::userClicksAndKeysSelect()
{
    Registry r({instrument("A"), instrument("B", 0x83F1), instrument("C", 0x83F2)});
    QVERIFY(r.started());
    QListWidget* list = r.unit->DevListBox;
    r.unit->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.unit.get()));

    const auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    click(1);
    QCOMPARE(r.unit->CurrentDevice, r.unit->deviceAt(1));
    QVERIFY(r.unit->deviceAt(1)->readerRunning());

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 2);
    QCOMPARE(r.unit->CurrentDevice, r.unit->deviceAt(2));
    QVERIFY(!r.unit->deviceAt(1)->readerRunning()); // replaced by the selection: disarmed

    click(2); // the current one again: its reader restarts
    QCOMPARE(r.unit->CurrentDevice, r.unit->deviceAt(2));
    QVERIFY(r.unit->deviceAt(2)->readerRunning());

    r.devices[2]->pushInputReport(report({0xC1, 0xC2}));
    QTRY_COMPARE_WITH_TIMEOUT(r.unit->RxPos, 2, WaitMs);
}

// A list click with nothing selected disarms the current device and leaves
// none current; on an empty list nothing is armed.
void TestRegistry::selectionOfNothingDisarms()
{
    Registry r({instrument("A")});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("A"));
    HidDevice* const a = r.unit->CurrentDevice;
    r.unit->DevListBox->clearSelection();
    r.unit->DevListBoxClick(r.unit->DevListBox);
    QVERIFY(!r.unit->CurrentDevice);
    QVERIFY(!a->readerRunning());

    Registry empty;
    QVERIFY(empty.started());
    empty.unit->DevListBoxClick(empty.unit->DevListBox);
    QVERIFY(!empty.unit->CurrentDevice);
}

// Destroying the window stops every reader, also with reports pending, and
// closes every handle before the controller goes.
void TestRegistry::destructionStopsReadersAndClosesHandles()
{
    Registry r({instrument("A"), otherDevice("Mouse")});
    QVERIFY(r.started());
    QVERIFY(r.unit->SelectDevice("A"));
    for (const auto& device : r.devices) {
        QCOMPARE(device->openHandles(), 1);
        for (int i = 0; i < 20; ++i)
            device->pushInputReport(report({0x01, 0x02}));
    }
    r.unit.reset();
    for (const auto& device : r.devices)
        QCOMPARE(device->openHandles(), 0);
}

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
