// The start and the end of the program through the real windows: the wait,
// the title, the first fill of the device list or the "No connected device
// found!" box; closing: CancelRequested, the end of the event loop, a clean exit.
// Both windows are created as at program start where a test needs them,
// with THID_Unit on the sim backend, and driven with mouse and keys.

#include "StartedWindows.h"

using namespace startedwindows;

class tst_WindowStart : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void startWithoutInstrument();
    void firstScanIsNotShownBeforeActivation();
    void controlsAreMadeInTheShowingWait();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
};

void tst_WindowStart::cleanup()
{
    QVERIFY(!Lydrano && !HID_Unit);
}

// Shown after the wait of more than 500 ms with its title and an empty list,
// then the box; a later activation does not show it again.
void tst_WindowStart::startWithoutInstrument()
{
    ErrorBoxAnswerer answerer;
    Windows w({}, Time::Real); // measures the wait
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{NoDevice}, Timeout);
    QVERIFY(w.watcher->shownAfterMs > 500);
    QCOMPARE(w.watcher->title, startTitle());
    QCOMPARE(w.watcher->listedDevices, 0);
    const ErrorBoxAnswerer::Seen& box = answerer.seen.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(box.mainVisible);
    QCOMPARE(box.mainTitle, startTitle());
    QCOMPARE(box.listedDevices, 0);

    Lydrano->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QTest::qWait(300); // a second box would come now
    QCOMPARE(answerer.texts(), QStringList{NoDevice});
    QVERIFY(SelectedDevice.isEmpty());
    QVERIFY(Lydrano->isEnabled());
}

// The controller's first scan runs during the wait of FormShow, not before
// it: the HID window knows the instrument when the window becomes visible,
// the main window lists it only at its first activation.
void tst_WindowStart::firstScanIsNotShownBeforeActivation()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QCOMPARE(w.watcher->matchingWhenShowingBegan, std::optional(QStringList()));
    QCOMPARE(w.watcher->matchingWhenShown, QStringList{QStringLiteral("ZENOlite")});
    QCOMPARE(w.watcher->listedDevices, 0);
    QCOMPARE(HID_Unit->MatchingDevices, QStringList{QStringLiteral("ZENOlite")});
    QTRY_COMPARE(w.listed(), QStringList{QStringLiteral("ZENOlite")});
    QCOMPARE(SelectedDevice, QStringLiteral("ZENOlite"));
    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(HID_Unit->isHidden());
}

// The window exists from the start; its controls are made in the first pass
// of FormShow's wait, which would otherwise only wait, and are all there, with
// the title FormShow set, when the window becomes visible.
void tst_WindowStart::controlsAreMadeInTheShowingWait()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite"))}, Time::Real); // measures the wait
    QVERIFY(!Lydrano->findChild<QWidget*>());
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    const FirstShowWatcher& seen = *w.watcher;
    QCOMPARE(seen.controlsWhenShowingBegan, std::optional(false));
    QVERIFY(seen.controlsMadeAfterMs >= seen.showingBeganAfterMs);
    QVERIFY2(seen.controlsMadeAfterMs < seen.showingBeganAfterMs + 500,
             qPrintable(QStringLiteral("made %1 ms after the showing began").arg(seen.controlsMadeAfterMs - seen.showingBeganAfterMs)));
    QVERIFY(seen.shownAfterMs > seen.showingBeganAfterMs + 500);
    QCOMPARE(seen.title, startTitle());
    QCOMPARE(w.ui()->Adresse5->text().size(), 24);
    QCOMPARE(Lydrano->size(), lydrano::windows::Elastic::startClientSize(Lydrano->ElasticForm1->settings(), Lydrano->screen()->availableSize()));
    QCOMPARE(HID_Unit->DevListBox->count(), 1); // made by the first scan, in the wait
}

void tst_WindowStart::closingEndsTheProgram_data()
{
    QTest::addColumn<bool>("hidWindowShown");
    QTest::addColumn<bool>("exitButton"); // else the close box / Alt+F4 (close())
    QTest::addColumn<bool>("duringRead"); // closed while "Device => PC" waits for a busy instrument
    QTest::newRow("exit button") << false << true << false;
    QTest::newRow("close box, HID window shown") << true << false << false;
    QTest::newRow("exit button during a read") << false << true << true;
}

// The whole program on the sim backend: closing the main window ends the
// event loop, also with the HID window shown, with readers delivering reports
// and in the middle of a read; both windows go, every device is closed.
void tst_WindowStart::closingEndsTheProgram()
{
    QFETCH(bool, hidWindowShown);
    QFETCH(bool, exitButton);
    QFETCH(bool, duringRead);
    const lydrano::testing::VirtualTime time; // the script below runs at every pass of the pump
    auto backend = std::make_unique<SimBackend>();
    QList<std::shared_ptr<SimDevice>> devices{backend->plug(instrumentIdentity(QStringLiteral("A"))),
                                              backend->plug(otherHidDevice())};
    // B, plugged last, so on top of the list and the chosen one, is an
    // instrument model that answers its first report busy for 150 polls
    // (3 s of pacing waits, on virtual time).
    const auto tormel = lydrano::instrument::SimInstrument::plug(*backend, instrumentIdentity(QStringLiteral("B")));
    tormel->model().faults().busyPolls = 150;
    tormel->model().faults().busyAt = 0;
    devices << tormel->devicePtr();
    std::atomic<bool> stop = false;
    std::thread reports([&] {
        while (!stop) {
            for (const auto& d : devices)
                d->pushInputReport({0, 0x01, 0x07, 0x00, 0x01, 0xAA, 0xBB});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    bool closed = false;
    bool readStarted = false;
    QTimer script;
    connect(&script, &QTimer::timeout, [&] {
        if (closed || !Lydrano || !Lydrano->isVisible() || FirstActivation || Lydrano->controls()->ListBox1->count() != 2)
            return;
        Ui::TLydrano* ui = Lydrano->controls();
        if (duringRead && !readStarted) {
            readStarted = true;
            // Its own event: the click runs the whole read, which this timer
            // must not wait for.
            QTimer::singleShot(0, ui->Adresse_lesen, &QPushButton::click);
            return;
        }
        if (duringRead && !(ui->ButtonAbbruch->isEnabled() && ui->Status->text() == QStringLiteral("Read Address")))
            return; // the read has not begun yet
        closed = true;
        if (hidWindowShown)
            Lydrano->FormKeyDown(Lydrano, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        if (exitButton)
            Lydrano->controls()->SpeedButtonExit->click();
        else
            Lydrano->close();
    });
    script.start(0);
    QTimer guard; // the loop did not end
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);

    QString statusAtClose; // proves the close came in the middle of the read
    connect(qApp, &QGuiApplication::lastWindowClosed, &script,
            [&] { statusAtClose = Lydrano->controls()->Status->text(); });
    const int rc = lydrano::windows::Application::runWindows([&backend] { return std::unique_ptr<lydrano::platform::Backend>(std::move(backend)); });
    stop = true;
    reports.join();

    QCOMPARE(rc, 0);
    QVERIFY(closed);
    QCOMPARE(statusAtClose, duringRead ? QStringLiteral("Read Address") : QString(20, QLatin1Char('-')));
    QVERIFY(CancelRequested);
    QVERIFY(!Lydrano && !HID_Unit);
    for (const auto& d : devices)
        QCOMPARE(d->openHandles(), 0);
    resetUnitState();
}

QTEST_MAIN(tst_WindowStart)
#include "tst_windowstart.moc"
