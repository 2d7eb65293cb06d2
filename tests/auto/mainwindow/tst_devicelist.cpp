// The main window's device list through the real windows: reversed order,
// top entry chosen, the user's choice, refills on device changes,
// duplicates, the current device gone ("USB Error"), devices that cannot be opened.
// Both windows are created as at program start where a test needs them,
// with THID_Unit on the sim backend, and driven with mouse and keys.

#include "StartedWindows.h"

using namespace startedwindows;

namespace {

SimDeviceDescription refused(SimDeviceDescription description, lydrano::platform::OpenFailure why)
{
    description.openable = false;
    description.openFailure = why;
    return description;
}

} // namespace

class tst_DeviceList : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void twoInstrumentsNewestOnTop();
    void refillDropsTheUsersChoice_data();
    void refillDropsTheUsersChoice();
    void duplicateNamesListedTwice();
    void switchingWindowsDoesNotRefill();
    void currentDeviceGone_data();
    void currentDeviceGone();
    void instrumentsThatCannotBeOpened_data();
    void instrumentsThatCannotBeOpened();
};

void tst_DeviceList::cleanup()
{
    QVERIFY(!Lydrano && !HID_Unit);
}

void tst_DeviceList::twoInstrumentsNewestOnTop()
{
    ErrorBoxAnswerer answerer;
    const QString a = QStringLiteral("Tormel7 (Serial=A)"), b = QStringLiteral("Tormel7 (Serial=B)");
    Windows w({instrumentIdentity(QStringLiteral("Tormel7"), QStringLiteral("A")), otherHidDevice(),
               instrumentIdentity(QStringLiteral("Tormel7"), QStringLiteral("B"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QCOMPARE(HID_Unit->MatchingDevices, QStringList({a, b}));
    QCOMPARE(w.listed(), QStringList({b, a}));
    QCOMPARE(w.selectedRow(), 0);
    QCOMPARE(SelectedDevice, b);
    QCOMPARE(Lydrano->windowTitle(), startTitle());

    // The user's choice by mouse and by keyboard; the title stays.
    w.clickRow(1);
    QCOMPARE(SelectedDevice, a);
    QTest::keyClick(w.ui()->ListBox1, Qt::Key_Up);
    QCOMPARE(SelectedDevice, b);
    QTest::keyClick(w.ui()->ListBox1, Qt::Key_Down);
    QCOMPARE(SelectedDevice, a);
    QCOMPARE(Lydrano->windowTitle(), startTitle());
    QVERIFY(answerer.seen.isEmpty());
}

void tst_DeviceList::refillDropsTheUsersChoice_data()
{
    QTest::addColumn<bool>("plugIn"); // plug another HID device in, or take one out
    QTest::newRow("a mouse plugged in") << true;
    QTest::newRow("a mouse unplugged") << false;
}

// After any change of the HID devices the list is filled again and its top
// entry chosen, whatever the user had chosen.
void tst_DeviceList::refillDropsTheUsersChoice()
{
    QFETCH(bool, plugIn);
    ErrorBoxAnswerer answerer;
    QList<SimDeviceDescription> devices{instrumentIdentity(QStringLiteral("A")), instrumentIdentity(QStringLiteral("B"))};
    if (!plugIn)
        devices << otherHidDevice();
    Windows w(devices);
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QTRY_COMPARE(HID_Unit->DevListBox->count(), plugIn ? 2 : 3);
    w.clickRow(1);
    QCOMPARE(SelectedDevice, QStringLiteral("A"));

    if (plugIn)
        w.sim->plug(otherHidDevice());
    else
        w.sim->unplug(w.plugged.last());
    QTRY_COMPARE(SelectedDevice, QStringLiteral("B"));
    QCOMPARE(w.listed(), QStringList({"B", "A"}));
    QCOMPARE(w.selectedRow(), 0);
    QVERIFY(answerer.seen.isEmpty());
}

void tst_DeviceList::duplicateNamesListedTwice()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("Tormel7")), instrumentIdentity(QStringLiteral("Tormel7"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QCOMPARE(w.listed(), QStringList({"Tormel7", "Tormel7"}));
    w.clickRow(1);
    QCOMPARE(w.selectedRow(), 1);
    QCOMPARE(SelectedDevice, QStringLiteral("Tormel7"));
}

void tst_DeviceList::switchingWindowsDoesNotRefill()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("A")), instrumentIdentity(QStringLiteral("B"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    w.clickRow(1);
    QCOMPARE(SelectedDevice, QStringLiteral("A"));
    for (int round = 0; round < 2; ++round) {
        w.clickBackground();
        Windows::pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(QApplication::activeWindow(), HID_Unit);
        Lydrano->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), Lydrano);
        QCoreApplication::processEvents(); // a queued activation handler would run here
    }
    QCOMPARE(SelectedDevice, QStringLiteral("A"));
    QCOMPARE(w.selectedRow(), 1);
}

void tst_DeviceList::currentDeviceGone_data()
{
    QTest::addColumn<bool>("otherInstrument");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::newRow("another instrument stays") << true << QStringList{UsbError} << QStringList{"A"};
    QTest::newRow("the last instrument") << false << QStringList({UsbError, NoDevice}) << QStringList();
}

// The instrument in use is unplugged: "USB Error", then the refill of the
// same rebuild (and "No connected device found!" when none is left).
void tst_DeviceList::currentDeviceGone()
{
    QFETCH(bool, otherInstrument);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, listedAfter);
    ErrorBoxAnswerer answerer;
    QList<SimDeviceDescription> devices{instrumentIdentity(QStringLiteral("B"))};
    if (otherInstrument)
        devices.prepend(instrumentIdentity(QStringLiteral("A")));
    Windows w(devices);
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QCOMPARE(SelectedDevice, QStringLiteral("B"));
    QVERIFY(HID_Unit->SelectDevice(SelectedDevice));

    w.sim->unplug(w.plugged.last());
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), boxes, Timeout);
    QTRY_COMPARE(w.listed(), listedAfter);
    QCOMPARE(SelectedDevice, listedAfter.value(0));
    QCOMPARE(answerer.seen.first().icon, QMessageBox::Critical);
    QVERIFY(!HID_Unit->CurrentDevice);
}

void tst_DeviceList::instrumentsThatCannotBeOpened_data()
{
    using lydrano::platform::OpenFailure;
    QTest::addColumn<QList<SimDeviceDescription>>("devices");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("listed");

    // The access text depends on where this program and the udev rule are
    // (tst_udevaccess has its cases); the box carries it whole.
    const QString fix = lydrano::link::accessFixText();
    const SimDeviceDescription tormel = instrumentIdentity(QStringLiteral("Tormel7"), QStringLiteral("0042"));
    const SimDeviceDescription zeno = instrumentIdentity(QStringLiteral("ZENOlite"));

    QTest::newRow("instrument without access")
        << QList<SimDeviceDescription>{refused(tormel, OpenFailure::AccessDenied)}
        << QStringList{"Tormel7 (Serial=0042) is connected, but this user may not open it.\n\n" + fix}
        << QStringList();
    QTest::newRow("instrument that fails otherwise")
        << QList<SimDeviceDescription>{refused(zeno, OpenFailure::Other)}
        << QStringList{"ZENOlite is connected, but could not be opened."} << QStringList();
    QTest::newRow("two without access")
        << QList<SimDeviceDescription>{refused(tormel, OpenFailure::AccessDenied), otherHidDevice(),
                                refused(zeno, OpenFailure::AccessDenied)}
        << QStringList{"These instruments are connected, but this user may not open them:\n"
                       "Tormel7 (Serial=0042)\nZENOlite\n\n" + fix}
        << QStringList();
    QTest::newRow("one of each")
        << QList<SimDeviceDescription>{refused(zeno, OpenFailure::Other), refused(tormel, OpenFailure::AccessDenied)}
        << QStringList{"Tormel7 (Serial=0042) is connected, but this user may not open it.\n\n" + fix
                       + "\n\nZENOlite is connected, but could not be opened."}
        << QStringList();
    QTest::newRow("only another device without access")
        << QList<SimDeviceDescription>{refused(otherHidDevice(), OpenFailure::AccessDenied)} << QStringList{NoDevice}
        << QStringList();
    QTest::newRow("an instrument that opens beside one that does not")
        << QList<SimDeviceDescription>{refused(tormel, OpenFailure::AccessDenied), zeno} << QStringList()
        << QStringList{"ZENOlite"};
}

// Where the main window has no instrument to offer but one is connected that
// could not be opened, its box names the instrument and the fix instead of
// claiming that none is connected; the tester lists it marked.
void tst_DeviceList::instrumentsThatCannotBeOpened()
{
    QFETCH(QList<SimDeviceDescription>, devices);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, listed);
    ErrorBoxAnswerer answerer;
    Windows w(devices);
    if (!boxes.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), boxes, Timeout);
    Lydrano->activateWindow(); // back from the box
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QTest::qWait(200); // no second box
    QCOMPARE(answerer.texts(), boxes);
    for (const ErrorBoxAnswerer::Seen& box : answerer.seen) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(box.selectable); // the commands can be copied
    }
    QCOMPARE(w.listed(), listed);
    QCOMPARE(SelectedDevice, listed.value(0));

    // The tester shows every device, the refused ones marked, through Ctrl+Alt+D.
    w.clickBackground();
    Windows::pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(HID_Unit->isVisible());
    QCOMPARE(HID_Unit->DevListBox->count(), devices.size());
    const auto marked = [] {
        int n = 0;
        for (int row = 0; row < HID_Unit->DevListBox->count(); ++row)
            n += HID_Unit->DevListBox->item(row)->text().contains(QStringLiteral(" [cannot open"));
        return n;
    };
    QCOMPARE(marked(), int(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return !d.openable; })));

    // Access given, the instrument replugged: listed, no box.
    const int before = int(answerer.seen.size());
    for (int i = 0; i < w.plugged.size(); ++i) {
        if (w.plugged[i]->description().openable)
            continue;
        SimDeviceDescription description = w.plugged[i]->description();
        description.openable = true;
        w.sim->unplug(w.plugged[i]);
        w.plugged[i] = w.sim->plug(description);
    }
    const int instruments = int(std::count_if(devices.begin(), devices.end(), [](const SimDeviceDescription& d) {
        return d.vendorId == instrumentIdentity({}).vendorId;
    }));
    QTRY_COMPARE_WITH_TIMEOUT(marked(), 0, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(w.listed().size(), instruments, Timeout);
    QVERIFY(HID_Unit->UnopenedInstruments.isEmpty());
    QCOMPARE(HID_Unit->DevListBox->count(), devices.size());
    if (instruments > 0)
        QCOMPARE(answerer.seen.size(), before);
}

QTEST_MAIN(tst_DeviceList)
#include "tst_devicelist.moc"
