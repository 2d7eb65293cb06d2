// Which USB channel carries the output reports of a command exchange. Runs
// as root inside the QEMU guest (run-in-guest): USB HID gadgets on the
// kernel's dummy host controller stand for instruments, and usbmon shows what
// goes over the bus. Instrument firmware written for it answers output
// reports that come as control SET_REPORT requests (setup packet 21 09 02 00:
// class request to the interface, output report 0).
//
// Whether a report goes that way is the kernel's choice, the same for
// hid_write and for hidraw's HIDIOCSOUTPUT: usbhid takes the interrupt OUT
// endpoint when the device has one, unless it runs with the quirk
// HID_QUIRK_NO_OUTPUT_REPORTS_ON_INTR_EP (0x40000) for the device. Three
// gadgets show all three cases, each through the program's whole exchange:
//   152a:83f0  interrupt OUT endpoint, usbhid quirk set   -> SET_REPORT
//   152a:83f1  no interrupt OUT endpoint                  -> SET_REPORT
//   152a:83f2  interrupt OUT endpoint, no quirk           -> interrupt OUT
//
// The gadgets' HID function of this kernel answers every GET_REPORT with
// zeros, so the exchange would end after its data reports. To make it send
// follow-up requests too, the test's backend lets each fetch cross the bus
// as it is and then puts the instrument's answer into the buffer (63 words
// in parts of 29, 29 and 5).

#include "hid/HIDReader.h"
#include "hid/protocol/Commands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace lydrano::platform;

namespace {

constexpr int WaitMs = 30000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

bool run(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

// Loads what the gadgets and usbmon need; usbhid with the quirk for 152a:83f0.
QString loadModules()
{
    if (!run("modprobe", {"dummy_hcd", "num=3"}))
        return "modprobe dummy_hcd failed";
    for (const char* module : {"libcomposite", "usb_f_hid", "usbmon"})
        if (!run("modprobe", {module}))
            return QStringLiteral("modprobe %1 failed").arg(module);
    if (!run("modprobe", {"usbhid", "quirks=0x152a:0x83f0:0x40000"}))
        return "modprobe usbhid failed";
    if (!readFile("/sys/module/usbhid/parameters/quirks").startsWith("0x152a:0x83f0:0x40000"))
        return "usbhid was loaded before, without the quirk";
    if (!QFileInfo::exists("/sys/kernel/config/usb_gadget"))
        run("mount", {"-t", "configfs", "none", "/sys/kernel/config"});
    if (!QFileInfo::exists("/sys/kernel/debug/usb/usbmon"))
        run("mount", {"-t", "debugfs", "none", "/sys/kernel/debug"});
    return {};
}

// A USB device with one HID interface, 152a:PID "Tormel7" with serial
// "G-PID", 64-byte reports without report IDs, an interrupt IN endpoint and,
// unless told otherwise, an interrupt OUT endpoint. Removed on destruction.
class HidGadget {
public:
    HidGadget(QString pid, QString udc, bool outEndpoint)
        : pid_(std::move(pid)), udc_(std::move(udc)), out_(outEndpoint),
          root_("/sys/kernel/config/usb_gadget/lydrano-" + pid_)
    {
    }

    QString create()
    {
        const QString g = root_;
        const QString f = g + "/functions/hid.0";
        // Vendor page, 64 input and 64 output bytes: the instruments' layout.
        const QByteArray descriptor = QByteArray::fromHex("0600ff0901a10115002600ff7508954009018102954009019102c0");
        created_ = QDir().mkpath(g + "/strings/0x409") && QDir().mkpath(g + "/configs/c.1") && QDir().mkpath(f);
        if (!out_ && !writeFile(f + "/no_out_endpoint", "1"))
            return "this kernel's HID function cannot leave out the OUT endpoint";
        const bool ok = created_ && writeFile(g + "/idVendor", "0x152a") && writeFile(g + "/idProduct", "0x" + pid_.toLatin1())
                        && writeFile(g + "/strings/0x409/product", "Tormel7")
                        && writeFile(g + "/strings/0x409/serialnumber", "G-" + pid_.toLatin1())
                        && writeFile(f + "/protocol", "0") && writeFile(f + "/subclass", "0")
                        && writeFile(f + "/report_length", "64") && writeFile(f + "/report_desc", descriptor)
                        && QFile::link(f, g + "/configs/c.1/hid.0") && writeFile(g + "/UDC", udc_.toLatin1());
        if (!ok)
            return "the gadget " + pid_ + " could not be made in configfs";
        // Enumeration on the dummy host controller runs a while after the
        // gadget is bound: wait for the hidraw node, then for udev.
        if (!QTest::qWaitFor([this] { return findNode(); }, WaitMs))
            return "the hidraw node of gadget " + pid_ + " did not appear";
        run("udevadm", {"settle", "--timeout=60"});
        return {};
    }

    ~HidGadget()
    {
        if (!created_)
            return;
        const QString g = root_;
        writeFile(g + "/UDC", "\n");
        QFile::remove(g + "/configs/c.1/hid.0");
        for (const QString& dir : {g + "/configs/c.1", g + "/functions/hid.0", g + "/strings/0x409", g})
            QDir().rmdir(dir);
    }

    QString displayName() const { return "Tormel7 (Serial=G-" + pid_ + ")"; }
    // Bus and device number as usbmon writes them, "1:002".
    QString address() const { return QStringLiteral("%1:%2").arg(bus_).arg(device_, 3, 10, QChar('0')); }
    int bus() const { return bus_; }

private:
    // The hidraw node whose HID device is 0003:152A:PID, and the USB device above it.
    bool findNode()
    {
        const QString hidName = "0003:152A:" + pid_.toUpper() + ".";
        for (const QString& name : QDir("/sys/class/hidraw").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString hid = QFileInfo("/sys/class/hidraw/" + name + "/device").canonicalFilePath();
            if (!QFileInfo(hid).fileName().startsWith(hidName))
                continue;
            for (QDir usb(hid); usb.cdUp() && usb.path() != "/sys";) {
                if (usb.exists("busnum")) {
                    bus_ = readFile(usb.filePath("busnum")).toInt();
                    device_ = readFile(usb.filePath("devnum")).toInt();
                    return QFileInfo::exists("/dev/" + name);
                }
            }
        }
        return false;
    }

    const QString pid_, udc_;
    const bool out_;
    const QString root_;
    bool created_ = false;
    int bus_ = 0, device_ = 0;
};

// The system backend, with the instrument's answers put into the fetched
// reports (see the file comment) and every output report noted.
class AnsweringBackend : public Backend {
public:
    explicit AnsweringBackend(QList<QByteArray>* sent) : real_(createSystemBackend()), sent_(sent) {}

    std::vector<DeviceInfo> enumerate() override { return real_->enumerate(); }
    void setChangeCallback(std::function<void()> callback) override { real_->setChangeCallback(std::move(callback)); }
    OpenResult open(const std::string& path) override
    {
        OpenResult opened = real_->open(path);
        if (opened.handle)
            opened.handle = std::make_unique<Handle>(std::move(opened.handle), sent_);
        return opened;
    }

private:
    class Handle : public DeviceHandle {
    public:
        Handle(std::unique_ptr<DeviceHandle> real, QList<QByteArray>* sent) : real_(std::move(real)), sent_(sent) {}
        bool readWrite() const override { return real_->readWrite(); }
        int readInput(std::span<uint8_t> buf, int timeoutMs) override { return real_->readInput(buf, timeoutMs); }
        void wakeReader() override { real_->wakeReader(); }
        int outputReportLength() override { return real_->outputReportLength(); }
        bool setInputQueueLength(Queue queue, int n) override { return real_->setInputQueueLength(queue, n); }

        bool setOutputReport(std::span<const uint8_t> report) override
        {
            sent_->append(QByteArray(reinterpret_cast<const char*>(report.data()), qsizetype(report.size())));
            last_ = sent_->last();
            return real_->setOutputReport(report);
        }

        // Answer to the write: 01 21 echoed, T = 63, 29 words after the last
        // data report, then 29 and 5 after follow-up requests 1 and 2.
        int getInputReport(std::span<uint8_t> report) override
        {
            const int fetched = real_->getInputReport(report) < 0 ? -1 : int(report.size());
            std::fill(report.begin(), report.end(), 0);
            const bool lastData = last_.size() > 6 && uint8_t(last_[3]) == 2 && uint8_t(last_[4]) == 0;
            const int followUp = last_.size() > 4 && last_[3] == 0 ? uint8_t(last_[4]) : 0;
            const int words = lastData ? 29 : followUp == 1 ? 29 : followUp == 2 ? 5 : 0;
            if (words > 0 && report.size() >= 64) {
                report[1] = 0x01;
                report[2] = 0x21;
                report[3] = 63;
                report[4] = uint8_t(words);
            }
            return fetched;
        }

    private:
        std::unique_ptr<DeviceHandle> real_;
        QList<QByteArray>* sent_;
        QByteArray last_;
    };

    std::unique_ptr<Backend> real_;
    QList<QByteArray>* sent_;
};

} // namespace

class TestOutputChannel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void channelOfTheOutputReports_data();
    void channelOfTheOutputReports();

private:
    std::vector<std::unique_ptr<HidGadget>> gadgets_;
};

void TestOutputChannel::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root inside the guest (run through tests/vm/run-in-guest, ctest -L vm)");
    const QString why = loadModules();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    int udc = 0;
    for (auto [pid, out] : {std::pair{"83f0", true}, std::pair{"83f1", false}, std::pair{"83f2", true}}) {
        gadgets_.push_back(std::make_unique<HidGadget>(pid, QStringLiteral("dummy_udc.%1").arg(udc++), out));
        const QString failed = gadgets_.back()->create();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
}

void TestOutputChannel::channelOfTheOutputReports_data()
{
    QTest::addColumn<int>("gadget");
    QTest::addColumn<bool>("controlChannel");
    QTest::newRow("OUT endpoint, usbhid quirk") << 0 << true;
    QTest::newRow("no OUT endpoint") << 1 << true;
    QTest::newRow("OUT endpoint, no quirk") << 2 << false;
}

void TestOutputChannel::channelOfTheOutputReports()
{
    QFETCH(int, gadget);
    QFETCH(bool, controlChannel);
    const HidGadget& g = *gadgets_.at(gadget);
    QList<QByteArray> sent;
    HIDReader::THID_Unit unit(std::make_unique<AnsweringBackend>(&sent));
    QVERIFY(QTest::qWaitFor([&] { return unit.MatchingDevices.contains(g.displayName()); }, WaitMs));

    // usbmon's text of this USB bus, from now on.
    QProcess usbmon;
    usbmon.start("cat", {QStringLiteral("/sys/kernel/debug/usb/usbmon/%1u").arg(g.bus())});
    QVERIFY(usbmon.waitForStarted());
    QTest::qWait(300);

    QVERIFY(unit.SelectDevice(g.displayName()));
    std::array<uint8_t, 1025> payload{};
    for (int i = 0; i < 126; ++i)
        payload[i] = uint8_t(i + 1);
    unit.SendCommand(lydrano::protocol::CMD_WRITE_ADDRESS, payload, 63);
    unit.ReleaseDevice();
    QCOMPARE(unit.FrameLength, 2 * 63 + 6); // the whole answer came in: both follow-ups were sent

    QTest::qWait(500);
    usbmon.terminate();
    QVERIFY(usbmon.waitForFinished());
    const QStringList lines = QString::fromLatin1(usbmon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    // Three data reports (byte 3 = 0, 1, 2) and follow-up requests 1 and 2.
    QCOMPARE(sent.size(), 5);
    QCOMPARE(uint8_t(sent[2][3]), 2);
    QCOMPARE(uint8_t(sent[3][4]), 1);
    QCOMPARE(uint8_t(sent[4][4]), 2);

    // Submissions only ("S"). Control: "S Co:1:002:0 s 21 09 0200 0000 0040
    // 64 = 00012100 3f1d0102 ...", SET_REPORT of output report 0 with 64
    // bytes (report ID 0 stays off the wire), the first 32 of them shown.
    // Interrupt OUT: "S Io:1:002:2 -115:8 64 = 01210000 ...".
    const QString a = g.address();
    const QRegularExpression setReport("^\\S+ \\S+ S Co:" + a + ":0 s 21 09 0200 0000 0040 64 = ([0-9a-f ]+)$");
    const QRegularExpression interruptOut("^\\S+ \\S+ S Io:" + a + ":\\d+ \\S+ 64 = ([0-9a-f ]+)$");
    QList<QByteArray> onControl, onInterrupt;
    QStringList shown;
    for (const QString& line : lines) {
        if (const auto control = setReport.match(line); control.hasMatch()) {
            onControl << QByteArray::fromHex(control.captured(1).remove(' ').toLatin1());
            shown << line;
        } else if (const auto interrupt = interruptOut.match(line); interrupt.hasMatch()) {
            onInterrupt << QByteArray::fromHex(interrupt.captured(1).remove(' ').toLatin1());
            shown << line;
        }
    }
    const qsizetype first = lines.indexOf(shown.value(0));
    const auto done = std::find_if(lines.begin() + (first < 0 ? lines.size() : first), lines.end(),
                                   [&](const QString& l) { return l.contains(" C " + QString(controlChannel ? "Co:" : "Io:") + a + ":"); });
    qInfo("usbmon, data report 0 and its completion:\n%s\n%s", qPrintable(shown.value(0)),
          qPrintable(done == lines.end() ? QString() : *done));

    const QList<QByteArray>& carried = controlChannel ? onControl : onInterrupt;
    QCOMPARE((controlChannel ? onInterrupt : onControl).size(), 0);
    QCOMPARE(carried.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(carried[i].toHex(' '), sent[i].mid(1, carried[i].size()).toHex(' '));
}

QTEST_MAIN(TestOutputChannel)
#include "tst_outputchannel.moc"
