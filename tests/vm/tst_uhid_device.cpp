// The device layer on real kernel HID devices: the controller over the
// system backend (hidapi on hidraw, change notification from udev) against
// uhid-instrument processes. Runs inside the QEMU guest (run-in-guest), as a
// user without root rights, so that file modes on the hidraw nodes count.
//
// What the kernel does here is what users' machines do with a real
// instrument: enumeration through udev, the product and serial strings from
// the HID device, output reports through hidraw write, input reports through
// HIDIOCGINPUT, unsolicited reports through hidraw read.

#include "tests/support/EmulatorProcess.h"

#include "hid/platform/HidController.h"
#include "hid/platform/hidapi/HidapiPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <clocale>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <vector>

using namespace lydrano::testing;

using namespace lydrano::platform;

namespace {

using Devices = std::vector<std::unique_ptr<HidDevice>>;

// The controller as the registry holds it, on the system backend.
struct Rig {
    std::unique_ptr<HidController> ctl = std::make_unique<HidController>(createSystemBackend());
    int notifications = 0;

    Rig()
    {
        ctl->onDeviceChange = [this](HidController*) { ++notifications; };
    }

    // Waits for the next notification after `seen` ones.
    [[nodiscard]] bool notified(int seen, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return notifications > seen; }, timeoutMs);
    }

    Devices handOutAll()
    {
        Devices out;
        while (auto device = ctl->checkOutNext())
            out.push_back(std::move(device));
        return out;
    }
};

// One emulator, then the controller, and the one device it hands out (the
// guest has no other HID device).
struct SingleDevice {
    EmulatorProcess emulator;
    std::unique_ptr<Rig> rig;
    Devices devices;

    explicit SingleDevice(QStringList args = {}) : emulator(std::move(args)) {}

    // Empty on success, else what went wrong.
    QString start()
    {
        if (QString why = startUsable({&emulator}); !why.isEmpty())
            return why;
        rig = std::make_unique<Rig>();
        if (!rig->notified(0))
            return QStringLiteral("no first notification");
        devices = rig->handOutAll();
        if (devices.size() != 1)
            return QStringLiteral("%1 devices handed out, not 1").arg(devices.size());
        return {};
    }
    HidDevice& device() { return *devices.front(); }
};

#define START(single) \
    do { \
        const QString why = (single).start(); \
        QVERIFY2(why.isEmpty(), qPrintable(why)); \
    } while (false)

QByteArray bytes(std::initializer_list<int> list, int size)
{
    QByteArray out(size, '\0');
    int i = 0;
    for (int b : list)
        out[i++] = char(b);
    return out;
}

// Output report of the protocol: data report 0 of a read (no payload) or
// follow-up request k of command 0x0120, 65 bytes, report ID 0 first.
QByteArray readDataReport() { return bytes({0x00, 0x01, 0x20, 0, 0, 0, 0}, 65); }
QByteArray followUp(int k) { return bytes({0x00, 0x01, 0x20, 0, k}, 65); }

QByteArray fetch(HidDevice& device, bool* ok = nullptr)
{
    QByteArray report(64, '\0'); // byte 0: report ID 0
    const bool fetched = device.getInputReport({reinterpret_cast<uint8_t*>(report.data()), 64}) == 64;
    if (ok)
        *ok = fetched;
    return report;
}

bool send(HidDevice& device, const QByteArray& report)
{
    return device.setOutputReport({reinterpret_cast<const uint8_t*>(report.constData()), size_t(report.size())});
}

// The first 125 bytes of an address block, all different: 0x20, 0x21, ...
QByteArray sampleBlock()
{
    QByteArray block(125, '\0');
    for (int i = 0; i < 125; ++i)
        block[i] = char(0x20 + i);
    return block;
}

// How often the process's threads other than the main thread (the reader
// threads, running or parked) have been switched out so far, voluntarily or
// not; -1 when a status cannot be read.
long otherThreadsSwitches()
{
    const QString main = QString::number(::getpid());
    long total = 0;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == main)
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LYDRANO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LYDRANO_ASAN)
constexpr double StopBoundMs = 150; // sanitizer builds run the stop path several times slower
#else
constexpr double StopBoundMs = 50;
#endif

} // namespace

class TestUhidDevice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enumeration_data();
    void enumeration();
    void systemBackendEnumeratesStably();
    void sysfsGivesDescriptorAndDeviceName();
    void transfersReachTheInstrument();
    void busyAndFailedTransfers();
    void readerDeliversEveryReportInOrder();
    void idleReaderSleepsAndStopsAtOnce();
    void unopenableDeviceIsNotHandedOutUntilItCanBeOpened();
    void nodeStillSetUpByUdevIsHandedOutOnceReady();
    void unplugEndsTransfersAndReader();
    void devicesStoppedWhileReportsFlow();
};

void TestUhidDevice::initTestCase()
{
    const QString missing = guestMissing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestUhidDevice::enumeration_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("outLen");

    QTest::newRow("product and serial")
        << QStringList{"--product", "Tormel7", "--serial", "0042"} << 0x152A << 0x83F0 << "Tormel7" << "0042" << 65;
    QTest::newRow("neither product nor serial") << QStringList{} << 0x152A << 0x83F0 << "" << "" << 65;
    QTest::newRow("last row of the table, serial only")
        << QStringList{"--pid", "83f3", "--serial", "A-7"} << 0x152A << 0x83F3 << "" << "A-7" << 65;
    QTest::newRow("first row of the table")
        << QStringList{"--vid", "045b", "--pid", "2000", "--product", "Tormel7 K41"} << 0x045B << 0x2000
        << "Tormel7 K41" << "" << 65;
    QTest::newRow("outside the table") << QStringList{"--pid", "83f4", "--product", "Other"} << 0x152A << 0x83F4
                                       << "Other" << "" << 65;
    QTest::newRow("non-ASCII product, UTF-8 locale")
        << QStringList{"--product", QString::fromUtf8("ZENOlite Gerät")} << 0x152A << 0x83F2
        << QString::fromUtf8("ZENOlite Gerät") << "" << 65;
    QTest::newRow("non-ASCII product, C locale")
        << QStringList{"--product", QString::fromUtf8("ZENOlite Gerät")} << 0x152A << 0x83F2
        << QString::fromUtf8("ZENOlite Gerät") << "" << 65;
    QTest::newRow("short output report") << QStringList{"--output-bytes", "7"} << 0x152A << 0x83F0 << "" << "" << 8;
}

void TestUhidDevice::enumeration()
{
    QFETCH(QStringList, args);
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(int, outLen);

    if (!args.contains("--pid"))
        args << "--pid" << QString::number(productId, 16);
    // The kernel keeps the product string as UTF-8; hidapi turns it into
    // wide characters with the C library, in the process's character locale.
    const bool cLocale = QByteArray(QTest::currentDataTag()).endsWith("C locale");
    const QByteArray savedLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, cLocale ? "C" : "C.UTF-8");
    const auto restoreLocale = qScopeGuard([&] { std::setlocale(LC_CTYPE, savedLocale.constData()); });

    SingleDevice one(args);
    START(one);
    HidDevice& d = one.device();
    QCOMPARE(int(d.vendorId()), vendorId);
    QCOMPARE(int(d.productId()), productId);
    if (cLocale)
        QEXPECT_FAIL("", "hidapi 0.13 converts with mbstowcs: under LC_CTYPE=C a non-ASCII product string "
                         "comes out empty, and the device falls back to its VID/PID name",
                     Continue);
    QCOMPARE(d.productName(), product);
    QCOMPARE(d.serialNumber(), serial);
    QVERIFY(d.pluggedIn());
    QVERIFY(d.readWrite());
    QCOMPARE(d.outputReportByteLength(), outLen);
}

// With devices present: the same devices in the same order on every scan,
// one path each, and a path that is no device refused as no access problem.
void TestUhidDevice::systemBackendEnumeratesStably()
{
    EmulatorProcess a({"--serial", "A"});
    EmulatorProcess b({"--pid", "83f1", "--serial", "B"});
    const QString why = startUsable({&a, &b});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    auto backend = createSystemBackend();
    const auto first = backend->enumerate();
    QVERIFY(first.size() >= 2);
    QVERIFY(first == backend->enumerate());
    std::set<std::string> paths;
    for (const DeviceInfo& d : first)
        QVERIFY2(paths.insert(d.path).second, d.path.c_str());
    const OpenResult missing = backend->open("/dev/lydrano-no-such-hidraw");
    QVERIFY(!missing.handle);
    QCOMPARE(missing.failure, OpenFailure::Other);
}

// What sysfs tells of a hidraw node: the report descriptor the instrument
// gave the kernel (as a plain read of the file has it) and the name of the
// HID device behind the node (bus:vendor:product.counter).
void TestUhidDevice::sysfsGivesDescriptorAndDeviceName()
{
    EmulatorProcess a({"--pid", "83f2", "--serial", "S"});
    const QString why = startUsable({&a});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const auto found = createSystemBackend()->enumerate();
    QCOMPARE(found.size(), size_t(1)); // the guest has no other HID device
    const std::string& path = found.front().path;

    const std::vector<uint8_t> descriptor = readHidrawDescriptor(path);
    QFile file(QString::fromStdString(hidrawDescriptorFile(path)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(descriptor.data()), qsizetype(descriptor.size())), expected);

    const QString name = QString::fromStdString(hidrawDeviceName(path));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{4}:152A:83F2\\.[0-9A-F]{4}$")).match(name).hasMatch(),
             qPrintable(name));
    QVERIFY(readHidrawDescriptor("/dev/hidraw999").empty());
    QVERIFY(hidrawDeviceName("/dev/hidraw999").empty());
}

void TestUhidDevice::transfersReachTheInstrument()
{
    const QByteArray block = sampleBlock();
    SingleDevice one({"--block", QString::fromLatin1(block.toHex())});
    START(one);
    EmulatorProcess& emulator = one.emulator;
    HidDevice& d = one.device();

    // A read: one data report without payload, then the answer in three
    // parts of 29, 29 and 5 words (63 words: the block and one 0 byte).
    const QByteArray payload = block + QByteArray(1, '\0');
    QVERIFY(send(d, readDataReport()));
    QByteArray expected = bytes({0x00, 0x01, 0x20, 63, 29}, 64);
    expected.replace(5, 58, payload.mid(0, 58));
    QCOMPARE(fetch(d).toHex(' '), expected.toHex(' '));

    QVERIFY(send(d, followUp(1)));
    expected.replace(5, 58, payload.mid(58, 58));
    QCOMPARE(fetch(d).toHex(' '), expected.toHex(' '));

    QVERIFY(send(d, followUp(2)));
    expected = bytes({0x00, 0x01, 0x20, 63, 5}, 64);
    expected.replace(5, 10, payload.mid(116, 10));
    QCOMPARE(fetch(d).toHex(' '), expected.toHex(' '));

    // What reached the instrument: the three reports, byte for byte, report
    // ID byte included, one UHID_OUTPUT each.
    const QList<QByteArray> received = emulator.outputReports();
    QCOMPARE(received.size(), 3);
    QCOMPARE(received[0].toHex(' '), readDataReport().toHex(' '));
    QCOMPARE(received[1].toHex(' '), followUp(1).toHex(' '));
    QCOMPARE(received[2].toHex(' '), followUp(2).toHex(' '));
    QCOMPARE(emulator.fetchCount(), 3);
}

void TestUhidDevice::busyAndFailedTransfers()
{
    SingleDevice one({"--busy-polls", "2"});
    START(one);
    EmulatorProcess& emulator = one.emulator;
    HidDevice& d = one.device();

    // Busy: echo of the report just sent, byte 4 = 255, for two fetches.
    QVERIFY(send(d, readDataReport()));
    const QByteArray busy = bytes({0x00, 0x01, 0x20, 0x00, 0xFF}, 64);
    QCOMPARE(fetch(d).toHex(' '), busy.toHex(' '));
    QCOMPARE(fetch(d).toHex(' '), busy.toHex(' '));
    QCOMPARE(fetch(d).mid(0, 5).toHex(' '), QByteArray::fromHex("000120 3f 1d").toHex(' '));

    // The FF FF echo.
    QVERIFY(emulator.command("set --busy-polls 0 --echo ffff"));
    QVERIFY(send(d, readDataReport()));
    QCOMPARE(fetch(d).mid(0, 3).toHex(' '), QByteArray::fromHex("00ffff").toHex(' '));

    // A fetch the instrument refuses (reply error) fails in the program.
    QVERIFY(emulator.command("set --fail-gets"));
    bool ok = true;
    fetch(d, &ok);
    QVERIFY(!ok);
}

void TestUhidDevice::readerDeliversEveryReportInOrder()
{
    SingleDevice one;
    START(one);
    EmulatorProcess& emulator = one.emulator;
    HidDevice& d = one.device();

    struct Delivery {
        uint8_t reportId;
        QByteArray data;
    };
    QList<Delivery> delivered;
    d.setOnData([&](HidDevice* from, uint8_t reportId, const uint8_t* data, uint16_t size) {
        QCOMPARE(from, &d);
        delivered.append({reportId, QByteArray(reinterpret_cast<const char*>(data), size)});
    });
    QVERIFY(d.readerRunning());

    // Bursts of 40: below the 64 reports hidraw keeps for a reader, so no
    // report may go missing, however slow the guest is.
    const int bursts = 6, perBurst = 40;
    for (int b = 0; b < bursts; ++b) {
        QVERIFY(emulator.command(QStringLiteral("push %1").arg(perBurst)));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), (b + 1) * perBurst, 30000);
    }
    // Each report as the reader hands it over: report ID 0 (the descriptor
    // declares none), then the 64 bytes the instrument sent: 00 00 02 02 and
    // its counter.
    for (int k = 0; k < delivered.size(); ++k) {
        QCOMPARE(int(delivered[k].reportId), 0);
        QCOMPARE(delivered[k].data.size(), 64);
        const QByteArray expected = bytes({0, 0, 2, 2, k >> 24, (k >> 16) & 0xFF, (k >> 8) & 0xFF, k & 0xFF}, 64);
        QCOMPARE(delivered[k].data.toHex(' '), expected.toHex(' '));
    }

    // Disarmed, the device delivers nothing.
    d.setOnData(nullptr);
    QVERIFY(!d.readerRunning());
    const qsizetype before = delivered.size();
    QVERIFY(emulator.command("push 5"));
    QTest::qWait(500);
    QCOMPARE(delivered.size(), before);
}

// An armed reader on an instrument that sends nothing sleeps: no thread but
// the main one is switched in at all while nothing comes (a polling reader
// would wake 20 times a second). A report wakes the reader; a disarm wakes
// it at once.
void TestUhidDevice::idleReaderSleepsAndStopsAtOnce()
{
    SingleDevice one;
    START(one);
    HidDevice& d = one.device();
    int delivered = 0;
    d.setOnData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++delivered; });
    QVERIFY(d.readerRunning());

    QTest::qWait(300); // the reader has started and gone to sleep in its read
    const long asleep = otherThreadsSwitches();
    QVERIFY(asleep >= 0);
    QTest::qWait(1000);
    QCOMPARE(otherThreadsSwitches(), asleep);

    QVERIFY(one.emulator.command("push 1"));
    QTRY_COMPARE_WITH_TIMEOUT(delivered, 1, 30000);
    QVERIFY(otherThreadsSwitches() > asleep);

    QTest::qWait(200);
    const auto start = std::chrono::steady_clock::now();
    d.setOnData(nullptr);
    const double stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QVERIFY(!d.readerRunning());
    QVERIFY2(stopMs < StopBoundMs, qPrintable(QStringLiteral("the disarm took %1 ms").arg(stopMs)));
}

void TestUhidDevice::unopenableDeviceIsNotHandedOutUntilItCanBeOpened()
{
    EmulatorProcess locked({"--product", "Locked"});
    START_EMULATORS(&locked);
    QVERIFY(QFile::setPermissions(locked.node(), {}));

    Rig rig;
    QVERIFY(rig.notified(0));
    QVERIFY(!rig.ctl->checkOutNext());

    // Access comes back; the next hand-out after a change takes it in.
    QVERIFY(QFile::setPermissions(locked.node(), QFile::ReadOwner | QFile::WriteOwner));
    EmulatorProcess other({"--product", "Other"});
    START_EMULATORS(&other);
    QVERIFY(rig.notified(1));
    Devices devices = rig.handOutAll();
    QStringList names;
    for (const auto& d : devices)
        names << d->productName();
    names.sort();
    QCOMPARE(names, (QStringList{"Locked", "Other"}));
}

void TestUhidDevice::nodeStillSetUpByUdevIsHandedOutOnceReady()
{
    // In this guest udev takes 2 s over every 152a:83f1 node before its
    // access rule applies (see CMakeLists.txt), as a busy desktop may take a
    // while. An event of another device in that time makes the program scan
    // while the slow node is present but not yet usable.
    Rig rig;
    QVERIFY(rig.notified(0));
    Devices out;
    rig.ctl->onDeviceChange = [&](HidController* ctl) { // the registry's way
        ++rig.notifications;
        while (auto device = ctl->checkOutNext())
            out.push_back(std::move(device));
    };
    const auto names = [&] {
        QStringList n;
        for (const auto& d : out)
            n << d->productName();
        n.sort();
        return n;
    };

    EmulatorProcess slow({"--pid", "83f1", "--product", "Slow"});
    START_EMULATOR(slow);
    EmulatorProcess quick({"--product", "Quick"});
    START_EMULATOR(quick);
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{"Quick"}, 30000);
    QVERIFY2(QFileInfo(slow.node()).ownerId() != ::getuid(),
             "udev was done with the slow node before the other device came: no scan in between");

    // udev is done with it and reports it: now it must be listed too.
    QVERIFY(ownedByMe(slow.node()));
    QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"Quick", "Slow"}), 10000);
}

void TestUhidDevice::unplugEndsTransfersAndReader()
{
    SingleDevice one({"--push-every", "20"});
    START(one);
    EmulatorProcess& emulator = one.emulator;
    HidDevice& d = one.device();
    int delivered = 0;
    d.setOnData([&](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++delivered; });
    QTRY_VERIFY_WITH_TIMEOUT(delivered > 3, 30000);

    Rig& rig = *one.rig;
    const int seen = rig.notifications;
    emulator.stop();
    QVERIFY(rig.notified(seen));
    QTRY_VERIFY_WITH_TIMEOUT(!d.pluggedIn(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!d.readerRunning(), 30000); // its read failed: the reader ended
    bool ok = true;
    fetch(d, &ok);
    QVERIFY(!ok);
    QVERIFY(!send(d, readDataReport()));
    QVERIFY(!rig.ctl->checkOutNext());
}

void TestUhidDevice::devicesStoppedWhileReportsFlow()
{
    // Three devices streaming reports as fast as the kernel takes them;
    // giving the objects back and ending the controller must neither hang
    // nor crash while readers are mid-hand-over.
    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    for (int i = 0; i < 3; ++i) {
        emulators.push_back(std::make_unique<EmulatorProcess>(
            QStringList{"--serial", QString::number(i), "--push-every", "1"}));
        START_EMULATORS(emulators.back().get());
    }
    Rig rig;
    QVERIFY(rig.notified(0));
    Devices devices = rig.handOutAll();
    QCOMPARE(devices.size(), size_t(3));
    std::vector<int> delivered(3, 0);
    for (size_t i = 0; i < 3; ++i)
        devices[i]->setOnData([&, i](HidDevice*, uint8_t, const uint8_t*, uint16_t) { ++delivered[i]; });
    QTRY_VERIFY_WITH_TIMEOUT(delivered[0] > 20 && delivered[1] > 20 && delivered[2] > 20, 30000);

    devices.erase(devices.begin()); // one given back while the others go on
    const int second = delivered[1];
    QTRY_VERIFY_WITH_TIMEOUT(delivered[1] > second + 20, 30000);
    devices.clear();
    rig.ctl.reset();
}

QTEST_GUILESS_MAIN(TestUhidDevice)
#include "tst_uhid_device.moc"
