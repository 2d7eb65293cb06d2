// The pure parts of the hidapi backend's folder: the sysfs paths it derives
// from a device path, and the polling change watcher. The backend itself, on
// real devices, is tested in the QEMU guest on uhid devices (tests/vm).

#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QTest>


using namespace lydrano::platform;

class TestPlatformHidapi : public QObject {
    Q_OBJECT
private slots:
    void hidrawDescriptorFile_data();
    void hidrawDescriptorFile();
    void pollingWatcherCallsUntilDestroyed();
};

void TestPlatformHidapi::hidrawDescriptorFile_data()
{
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QString>("file");
    QTest::newRow("hidraw0") << "/dev/hidraw0" << "/sys/class/hidraw/hidraw0/device/report_descriptor";
    QTest::newRow("two digits") << "/dev/hidraw12" << "/sys/class/hidraw/hidraw12/device/report_descriptor";
    QTest::newRow("no number") << "/dev/hidraw" << "";
    QTest::newRow("letters after the number") << "/dev/hidraw1a" << "";
    QTest::newRow("path climbing out") << "/dev/hidraw0/../../etc/passwd" << "";
    QTest::newRow("other node") << "/dev/sda" << "";
    QTest::newRow("relative") << "hidraw0" << "";
    QTest::newRow("empty") << "" << "";
}

void TestPlatformHidapi::hidrawDescriptorFile()
{
    QFETCH(QString, devicePath);
    QFETCH(QString, file);
    QCOMPARE(QString::fromStdString(lydrano::platform::hidrawDescriptorFile(devicePath.toStdString())), file);
    if (file.isEmpty()) { // nothing is read for such a path
        QVERIFY(readHidrawDescriptor(devicePath.toStdString()).empty());
        QVERIFY(hidrawDeviceName(devicePath.toStdString()).empty());
    }
}

// The only notifier off Linux and the fallback on it: it keeps calling while
// it lives, and never after it is gone (a late call would rescan a
// controller that may be going away).
void TestPlatformHidapi::pollingWatcherCallsUntilDestroyed()
{
    using namespace std::chrono_literals;
    int calls = 0;
    auto watcher = createPollingWatcher([&] { ++calls; }, 5ms);
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 3, 2000);
    watcher.reset();
    const int atEnd = calls;
    QTest::qWait(50);
    QCOMPARE(calls, atEnd);
}

QTEST_GUILESS_MAIN(TestPlatformHidapi)
#include "tst_platform_hidapi.moc"
