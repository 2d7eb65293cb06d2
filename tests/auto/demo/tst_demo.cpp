// The demo's backend in the real windows: its instrument is listed as a
// ZENOlite, its sample header reads centred, and written back with "Center"
// it is stored exactly as it was. Its options: parsed as --help says, and
// each fault shows the state it is there for.

#include "app/demo/DemoInstrument.h"
#include "tests/support/WindowFixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;

// Each window test hands the fixture a lambda that builds the demo backend, then works the real
// widgets and reads the result from the status text, the edits, the boxes or the simulated
// instrument. The number passed to start() matches how many instruments the options ask for: 1, or
// 2 with the second one. The checks placed right after a click() rely on the handler having
// finished the exchange by the time click() returns.
class tst_Demo : public QObject {
    Q_OBJECT
private slots:
    void sampleHeaderRoundTrip();
    void options_data();
    void options();
    void badOptions_data();
    void badOptions();
    void busyPollsKeepTheReadCancellable();
    void ffFfAnswersFailReadAndWrite();
    void neverReadyReadGivesUp();
    void unplugInTheMiddleOfAReadIsAUsbError();
    void unplugWhileIdleEmptiesTheListWithNoDeviceFound();
    void secondInstrumentIsListed();
};

void tst_Demo::sampleHeaderRoundTrip()
{
    // Declared before the fixture, so that the window is gone before the instruments are
    // destroyed. The vector also gives the test its way to the instrument's memory behind the
    // window.
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    {
        WindowFixture f;
        QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments); }, 1));
        // The instrument is already selected after the start, so the read below needs no click in
        // the list.
        QCOMPARE(FormLydranoAdresse::SelectedDevice, u"ZENOlite K41"_s);

        f.ui().Adresse_lesen->click();
        QCOMPARE(f.ui().Status->text(), u" OK "_s);
        // The leading blanks are half the free space of a 24-character line, rounded down: "12345
        // Musterstadt" has 17 characters, so 7 / 2 gives 3. The outer parentheses keep the macro
        // from splitting the list at its commas.
        QCOMPARE(f.edits(), (QStringList{u"  Autohaus M\u00FCller GmbH"_s, u"     Hauptstra\u00DFe 12"_s,
                                        u"   12345 Musterstadt"_s, u"   Tel. 01234/56789-0"_s,
                                        u"  www.mueller-auto.de"_s}));

        // Emptied first, so that the comparison after the write can't succeed on what was there
        // before.
        instruments[0]->model().addressBlock() = {};
        // The edits already hold centred text here. Centring it once more must not add blanks, or
        // the stored block would differ from the sample.
        f.ui().Zentriert->setChecked(true);
        f.ui().Adresse_schreiben->click();
        QCOMPARE(f.ui().Status->text(), u" OK "_s);
        QCOMPARE(instruments[0]->model().addressBlock(), lydrano::demo::sampleHeader());
        QVERIFY(f.boxes().boxes().isEmpty());
    }
}

// The columns after "args" are the values expected in the parsed options. A row that leaves an
// option out expects its default there, 0 or false.
void tst_Demo::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("busyPolls");
    QTest::addColumn<bool>("ffFf");
    QTest::addColumn<int>("unplugAfter");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("help");
    QTest::newRow("none: a well-behaved instrument") << QStringList{} << 0 << false << 0 << false << false;
    QTest::newRow("busy polls") << QStringList{"--busy-polls", "100"} << 100 << false << 0 << false << false;
    QTest::newRow("never ready") << QStringList{"--busy-polls", "300"} << 300 << false << 0 << false << false;
    QTest::newRow("FF FF") << QStringList{"--ff-ff"} << 0 << true << 0 << false << false;
    QTest::newRow("unplug") << QStringList{"--unplug-after", "5"} << 0 << false << 5 << false << false;
    QTest::newRow("second instrument") << QStringList{"--second-instrument"} << 0 << false << 0 << true << false;
    // The arguments stand in another order than the columns, so this row fails if parsing depends
    // on their order.
    QTest::newRow("all together")
        << QStringList{"--second-instrument", "--unplug-after", "3", "--busy-polls", "50", "--ff-ff"} << 50 << true << 3
        << true << false;
    QTest::newRow("help") << QStringList{"--help"} << 0 << false << 0 << false << true;
}

void tst_Demo::options()
{
    QFETCH(QStringList, args);
    QString error;
    const std::optional<lydrano::demo::Options> options = lydrano::demo::parseOptions(args, &error);
    // Must come before the first use of options->, because a failed check returns from the test
    // and an empty optional must not be dereferenced.
    QVERIFY2(options, qPrintable(error));
    // QTEST fetches the expected value from the column of that name, so the string must match the
    // one in options_data().
    QTEST(options->busyPolls, "busyPolls");
    QTEST(options->ffFf, "ffFf");
    QTEST(options->unplugAfterSeconds, "unplugAfter");
    QTEST(options->secondInstrument, "second");
    QTEST(options->help, "help");
}

void tst_Demo::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << QStringList{"--fast"} << "unknown option: --fast";
    // The message names the first argument that is not known; "offscreen" is not mentioned.
    QTest::newRow("a Qt option is not the demo's") << QStringList{"-platform", "offscreen"} << "unknown option: -platform";
    QTest::newRow("number missing") << QStringList{"--busy-polls"} << "--busy-polls needs a number";
    QTest::newRow("not a number") << QStringList{"--busy-polls", "many"} << "--busy-polls: not a number in range: many";
    QTest::newRow("negative polls") << QStringList{"--busy-polls", "-1"} << "--busy-polls: not a number in range: -1";
    // 0 is refused as an argument although it is the field's default, which stands for no
    // unplugging at all.
    QTest::newRow("unplug at 0 s") << QStringList{"--unplug-after", "0"} << "--unplug-after: not a number in range: 0";
}

void tst_Demo::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!lydrano::demo::parseOptions(args, &error));
    QCOMPARE(error, message);
}

void tst_Demo::busyPollsKeepTheReadCancellable()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    WindowFixture f;
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.busyPolls = 100}); }, 1));
    bool cancelWasOffered = false;
    // Set up before the read starts, because the click on the read button returns only when the
    // read is over. The cancel has to come from inside it.
    whenever([&] { return f.ui().ButtonAbbruch->isEnabled(); }, [&] {
        cancelWasOffered = true;
        f.ui().ButtonAbbruch->click();
    });
    f.ui().Adresse_lesen->click();
    // Without this flag the two checks below would also pass for a read that never offered the
    // cancel button.
    QVERIFY(cancelWasOffered);
    QVERIFY(!f.ui().ButtonAbbruch->isEnabled());
    QVERIFY(f.ui().Adresse_lesen->isEnabled());
}

void tst_Demo::ffFfAnswersFailReadAndWrite()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    WindowFixture f;
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.ffFf = true}); }, 1));
    f.ui().Adresse_lesen->click();
    // A failed read and a failed write show different texts, and the failed read does not keep the
    // write from being tried.
    QCOMPARE(f.ui().Status->text(), u" Error !"_s);
    f.ui().Adresse_schreiben->click();
    QCOMPARE(f.ui().Status->text(), u" Fehler !"_s);
}

void tst_Demo::neverReadyReadGivesUp()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    WindowFixture f;
    // 300 busy polls are enough to make the read give up; unplugInTheMiddleOfAReadIsAUsbError()
    // stays one below that.
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.busyPolls = 300}); }, 1));
    f.ui().Adresse_lesen->click();
    QCOMPARE(f.ui().Status->text(), u" Error !"_s);
}

void tst_Demo::unplugWhileIdleEmptiesTheListWithNoDeviceFound()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    WindowFixture f;
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.unplugAfterSeconds = 1}); }, 1));
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().ListBox1->count(), 0, 5000);
    // The whole list of boxes is compared: an unplug with no exchange running must not bring a USB
    // error as well.
    QCOMPARE(f.boxes().texts(), QStringList{u"No connected device found!"_s});
}

void tst_Demo::unplugInTheMiddleOfAReadIsAUsbError()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    // The unplug comes from a timer 1 s after the start, and the read is busy
    // for about 6 s a report: both need real time.
    WindowFixture f(WindowFixture::Time::Real);
    // 299 polls in about 6 s are roughly 20 ms a poll, so the unplug at 1 s falls well inside the
    // first busy report. One poll fewer than in neverReadyReadGivesUp() keeps the failure from
    // being a read that gave up.
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.busyPolls = 299, .unplugAfterSeconds = 1}); }, 1));
    f.ui().Adresse_lesen->click();
    // Looks for the text among the boxes instead of comparing the list, so other boxes may come
    // too.
    QTRY_VERIFY_WITH_TIMEOUT(f.boxes().texts().contains(u"USB Error"_s), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().ListBox1->count(), 0, 5000);
}

void tst_Demo::secondInstrumentIsListed()
{
    std::vector<std::unique_ptr<lydrano::instrument::SimInstrument>> instruments;
    WindowFixture f;
    QVERIFY(f.start([&] { return lydrano::demo::makeBackend(instruments, {.secondInstrument = true}); }, 2));
    QCOMPARE(instruments.size(), size_t(2));
    const QList<QListWidgetItem*> tormel = f.ui().ListBox1->findItems(u"Tormel7"_s, Qt::MatchStartsWith);
    QCOMPARE(tormel.size(), 1);
    f.ui().ListBox1->setCurrentItem(tormel.first());
    tormel.first()->setSelected(true);
    // The selection was made from code, so the test calls the click handler itself to have it
    // taken over as the selected device.
    f.window().ListBox1Click(nullptr);
    QVERIFY(FormLydranoAdresse::SelectedDevice.startsWith(u"Tormel7"_s));
    f.ui().Adresse_lesen->click();
    QCOMPARE(f.ui().Status->text(), u" OK "_s);
    // This text differs from the first instrument's header, which proves that the read went to the
    // selected one. It has exactly 24 characters and therefore no leading blanks.
    QCOMPARE(f.edits().first(), u"Kfz-Meisterbetrieb Weber"_s);
}

QTEST_MAIN(tst_Demo)
#include "tst_demo.moc"
