// The program as a native Wayland client (run by run-under-weston, under a
// headless weston): where a window cannot place or activate itself, it
// starts, fills its device list, is scaled to the screen, opens the HID
// tester on Ctrl+Alt+D and ends cleanly when the main window is closed. The
// windows are those of the program (lydrano::windows::Application::runWindows) over the sim
// backend with one instrument; keys and clicks are sent from inside the
// process, as no Wayland compositor takes input from outside.
//
// With LYDRANO_SHOTS=DIR, both windows are saved there as drawn
// (main-wayland.png, hid-tester-wayland.png) and weston's own screenshot of
// the whole output is taken into DIR (weston-screenshooter).

#include "app/Application.h"
#include "app/ElasticForm.h"
#include "app/FormLydranoAdresse.h"
#include "app/startup/WaylandBuffers.h"
#include "hid/HIDReader.h"
#include "hid/platform/sim/SimBackend.h"
#include "ui_FormLydranoAdresse.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace FormLydranoAdresse;
using HIDReader::HID_Unit;

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startTesterAndExit();
};

void TestWayland::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
             qPrintable("platform " + QGuiApplication::platformName() + ": run through run-under-weston"));
}

namespace {

// Whether an OpenGL driver (Mesa's DRI driver or libLLVM) is mapped into
// this process; true when the map cannot be read.
bool openGlDriverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    const QByteArray mapped = maps.readAll();
    return mapped.contains("_dri.so") || mapped.contains("libLLVM");
}

void saveShots(const QString& dir)
{
    QDir().mkpath(dir);
    QVERIFY(Lydrano->grab().save(dir + "/main-wayland.png"));
    QVERIFY(HID_Unit->grab().save(dir + "/hid-tester-wayland.png"));
    QProcess shooter;
    shooter.setWorkingDirectory(dir);
    shooter.start("weston-screenshooter", {});
    // The compositor asks this client nothing for it: waiting here is safe.
    QVERIFY(shooter.waitForFinished(10000));
    QCOMPARE(shooter.exitCode(), 0);
}

} // namespace

void TestWayland::startTesterAndExit()
{
    auto backend = std::make_unique<lydrano::platform::SimBackend>();
    backend->plug({.vendorId = 0x152A, .productId = 0x83F0, .product = "ZENOlite K41", .serial = "0815"});

    enum class Stage { Starting, TesterAsked, TesterExposed, Closed } stage = Stage::Starting;
    QStringList listed;
    QSize client, expectedClient;
    int settlePasses = 0;
    bool openGlDriverLoaded = true;
    const QString shots = qEnvironmentVariable("LYDRANO_SHOTS");

    QTimer script;
    connect(&script, &QTimer::timeout, [&] {
        switch (stage) {
        case Stage::Starting: {
            if (!Lydrano || !Lydrano->isVisible() || FirstActivation || Lydrano->controls()->ListBox1->count() == 0)
                return;
            for (int i = 0; i < Lydrano->controls()->ListBox1->count(); ++i)
                listed << Lydrano->controls()->ListBox1->item(i)->text();
            client = Lydrano->size();
            expectedClient = lydrano::windows::Elastic::startClientSize(Lydrano->ElasticForm1->settings(),
                                                      Lydrano->screen()->availableSize());
            // The user clicks the window's background, then types Ctrl+Alt+D.
            QWidget* panel = Lydrano->controls()->Paneltext;
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 4, panel->height() * 85 / 100));
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Lydrano;
            QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
            stage = Stage::TesterAsked;
            return;
        }
        case Stage::TesterAsked:
            if (HID_Unit->isVisible() && HID_Unit->windowHandle() && HID_Unit->windowHandle()->isExposed())
                stage = Stage::TesterExposed;
            return;
        case Stage::TesterExposed:
            if (++settlePasses < 15) // let both windows draw their first frames
                return;
            if (!shots.isEmpty())
                saveShots(shots);
            // Both windows drawn, and no OpenGL driver loaded for them.
            openGlDriverLoaded = openGlDriverMapped();
            stage = Stage::Closed;
            Lydrano->close();
            return;
        case Stage::Closed:
            return;
        }
    });
    script.start(20);
    QTimer guard; // the loop did not end
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);

    const int rc = lydrano::windows::Application::runWindows([&backend] { return std::unique_ptr<lydrano::platform::Backend>(std::move(backend)); });

    QCOMPARE(rc, 0);
    QCOMPARE(int(stage), int(Stage::Closed));
    QCOMPARE(listed, QStringList{"ZENOlite K41 (Serial=0815)"});
    QCOMPARE(client, expectedClient);
    QVERIFY(CancelRequested);
    QVERIFY(!openGlDriverLoaded);
    QVERIFY(!Lydrano && !HID_Unit);
    resetUnitState();
}

int main(int argc, char** argv)
{
    // As the program's start does, before the application exists.
    lydrano::windows::WaylandBuffers::declineOpenGl();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wayland.moc"
