// The hidapi backend on whatever this machine has (often no HID device at
// all): the sysfs paths it derives from a device path, and that
// the system backend enumerates stably, keys its devices uniquely, refuses
// a path that is no device, and serves a controller. Its transfers on real
// devices are tested on a virtual machine with uhid devices.

#include "HidController.h"
#include "hidapi/ChangeWatcher.h"
#include "hidapi/HidrawSysfs.h"

#include <QTest>

#include <set>

using namespace hidplatform;

class TestPlatformHidapi : public QObject {
    Q_OBJECT
private slots:
    void hidrawDescriptorFile_data();
    void hidrawDescriptorFile();
    void systemBackendEnumeratesStably();
    void systemBackendServesController();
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
    QCOMPARE(QString::fromStdString(hidplatform::hidrawDescriptorFile(devicePath.toStdString())), file);
    if (file.isEmpty()) { // nothing is read for such a path
        QVERIFY(readHidrawDescriptor(devicePath.toStdString()).empty());
        QVERIFY(hidrawDeviceName(devicePath.toStdString()).empty());
    }
}

void TestPlatformHidapi::systemBackendEnumeratesStably()
{
    auto backend = createSystemBackend();
    QVERIFY(backend);
    const auto first = backend->enumerate();
    const auto second = backend->enumerate();
    QVERIFY(first == second);
    std::set<std::string> paths;
    for (const DeviceInfo& d : first) {
        QVERIFY(!d.path.empty());
        QVERIFY2(paths.insert(d.path).second, d.path.c_str());
    }
    const OpenResult missing = backend->open("/dev/lydrano-no-such-hidraw");
    QVERIFY(!missing.handle);
    QCOMPARE(missing.failure, OpenFailure::Other);
}

void TestPlatformHidapi::systemBackendServesController()
{
    auto backend = createSystemBackend();
    const size_t present = backend->enumerate().size();
    HidController ctl(std::move(backend));
    int notifications = 0;
    ctl.onDeviceChange = [&](HidController*) { ++notifications; };
    QTRY_COMPARE(notifications, 1);
    // Devices this user may not open are skipped, so at most those present.
    std::vector<std::unique_ptr<HidDevice>> out;
    while (auto d = ctl.checkOutNext())
        out.push_back(std::move(d));
    QVERIFY(out.size() <= present);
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
#include "tst_platformhidapi.moc"
