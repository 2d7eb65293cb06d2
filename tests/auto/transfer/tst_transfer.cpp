// Reading and writing the address header through the real main window, with
// virtual instruments on the sim backend: what the instrument received, what
// the window shows, and every way an operation ends (no instrument, an
// invalid answer, no answer ended by Cancel or by closing, an answer too long
// for the copy, a second operation inside a first, Cancel and closing in the
// middle of an exchange, reports other devices send meanwhile).

#include "tests/support/WindowFixture.h"

#include "app/Application.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimer>

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;
using namespace FormLydranoAdresse;
using namespace std::string_literals;

Q_DECLARE_METATYPE(std::vector<uint8_t>)
Q_DECLARE_METATYPE(std::string)

namespace {

constexpr uint16_t Read = CMD_READ_ADDRESS;
constexpr uint16_t Write = CMD_WRITE_ADDRESS;

QString blanks(int n) { return QString(n, u' '); }

// A 125-byte block from five lines of Windows-1252 bytes (each at most 25).
std::array<uint8_t, 125> block(const std::array<std::string, 5>& lines)
{
    std::array<uint8_t, 125> b{};
    for (size_t n = 0; n < 5; ++n)
        std::copy(lines[n].begin(), lines[n].end(), b.begin() + 25 * n);
    return b;
}

// The 126 bytes a write sends: the block and one zero.
std::vector<uint8_t> payload(const std::array<std::string, 5>& lines)
{
    const auto b = block(lines);
    std::vector<uint8_t> p(b.begin(), b.end());
    p.push_back(0);
    return p;
}

// Stands between the exchange and HID_Empfang and spoils the checksum of
// every frame it passes on (the command word stays right).
class ChecksumSpoiler : public QObject {
public:
    void relay(QObject* sender)
    {
        HIDReader::THID_Unit& unit = *HIDReader::HID_Unit;
        if (unit.FrameLength >= 6)
            unit.Frame[size_t(unit.FrameLength) - 1] ^= 0x5A;
        Lydrano->HID_Empfang(sender);
    }
};

// Records the enabling and disabling of the three transfer buttons, in order.
class EnableLog : public QObject {
public:
    explicit EnableLog(Ui::TLydrano& ui)
    {
        for (QWidget* w : {static_cast<QWidget*>(ui.Adresse_lesen), static_cast<QWidget*>(ui.Adresse_schreiben),
                           static_cast<QWidget*>(ui.ButtonAbbruch)})
            w->installEventFilter(this);
    }
    QStringList log;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::EnabledChange)
            log << o->objectName() + (static_cast<QWidget*>(o)->isEnabled() ? u" on"_s : u" off"_s);
        return false;
    }
};

// Stands between the exchange and HID_Empfang and queues a click on Cancel
// with every frame, so that the Cancel comes after the frame, in the
// operation's first message pass after the exchange.
class CancelAfterFrame : public QObject {
public:
    void relay(QObject* sender)
    {
        QMetaObject::invokeMethod(Lydrano, [] { Lydrano->controls()->ButtonAbbruch->click(); }, Qt::QueuedConnection);
        Lydrano->HID_Empfang(sender);
    }
};

} // namespace

class tst_Transfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readShowsTheLines();
    void readMarks_data();
    void readMarks();
    void readMarkWithLongLineRefuses();
    void write_data();
    void write();
    void writeThenReadRoundTrip();
    void buttonOrder();
    void focusStaysWithTheWindow();
    void noInstrument();
    void selectionFails();
    void rightCommandFailsCheckin();
    void noFrameEndedByCancel_data();
    void noFrameEndedByCancel();
    void answerLongerThanTheCopy_data();
    void answerLongerThanTheCopy();
    void untrustedAnswer_data();
    void untrustedAnswer();
    void secondOperationAfterCancel();
    void operationsNestAtMostThreeDeep();
    void cancelledReadKeepsTheEdits();
    void cancelledWrite_data();
    void cancelledWrite();
    void reportOfAnotherDeviceDuringRead();
    void closingDuringWaitEndsTheProgram();
    void closingDuringBusyExchangeEndsAtOnce();
    void closingDuringWriteSendsItWhole();

private:
    bool idle() const
    {
        return !f->ui().ButtonAbbruch->isEnabled() && f->ui().Adresse_lesen->isEnabled()
               && f->ui().Adresse_schreiben->isEnabled();
    }
    bool start(const QStringList& products = {u"ZENOlite K41"_s}) { return f->start(products); }
    // Makes the listed instrument vanish without the registry noticing the
    // change: still listed (selectable), its plugged-in flag false.
    void unplugUnnoticed(int i);
    std::unique_ptr<WindowFixture> f;
};

void tst_Transfer::init()
{
    f = std::make_unique<WindowFixture>();
}

void tst_Transfer::cleanup()
{
    f.reset();
}

void tst_Transfer::unplugUnnoticed(int i)
{
    f->backend().setAutoReport(false);
    f->backend().unplug(f->instrument(i).devicePtr());
    f->hid().HidCtl->rescan();
}

void tst_Transfer::readShowsTheLines()
{
    QVERIFY(start());
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"  M\xFC" "ller & S\xF6hne", "Stra\xDF" "e 5", "", std::string(24, 'x') + "Z",
                                  "\xC4\xD6\xDC \x80"});
    const QTime before = QTime::currentTime();

    QTest::mouseClick(f->ui().Adresse_lesen, Qt::LeftButton);

    // The time of the answer, in the user's long time format less the zone.
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    QStringList times;
    for (QTime t = before.addSecs(-1); t <= QTime::currentTime().addSecs(1); t = t.addSecs(1))
        times << QLocale::system().toString(t, QLocale::LongFormat).remove(zone).trimmed();
    QVERIFY(!zone.isEmpty() && !f->ui().Text_Datum->text().contains(zone));
    QVERIFY2(times.contains(f->ui().Text_Datum->text()), qPrintable(f->ui().Text_Datum->text()));

    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(f->edits(), (QStringList{u"  M\u00FCller & S\u00F6hne"_s, u"Stra\u00DFe 5"_s, QString(),
                                     QString(24, u'x'), u"\u00C4\u00D6\u00DC \u20AC"_s}));
    QVERIFY(idle());
    QCOMPARE(f->hid().CurrentDevice, nullptr);
    QVERIFY(!f->ui().Zentriert->isChecked() && !f->ui().Rechtsbuendig->isChecked());

    // The instrument got the read command and no payload: data report 0
    // with R = 0 and h = 0, then only follow-up requests of 0x0120.
    const auto& received = model.received();
    QVERIFY(!received.empty());
    std::vector<uint8_t> first(65, 0);
    first[1] = 0x01, first[2] = 0x20;
    QCOMPARE(received.front(), first);
    for (const auto& r : received)
        QVERIFY(r[1] == 0x01 && r[2] == 0x20 && r[6] == 0);
}

void tst_Transfer::readMarks_data()
{
    QTest::addColumn<std::string>("line1");
    QTest::addColumn<std::string>("line2");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("1E on line 1: centred") << "\x1E" "abc"s << "\x1E" "de"s
                                            << QStringList{blanks(10) + u"abc"_s, blanks(11) + u"de"_s, blanks(12),
                                                           blanks(12), blanks(12)};
    QTest::newRow("1F on line 1: right-aligned") << "\x1F" "abc"s << "\x1F" "de"s
                                                  << QStringList{blanks(21) + u"abc"_s, blanks(22) + u"de"_s,
                                                                 blanks(24), blanks(24), blanks(24)};
    QTest::newRow("1E 1F: centred, then right-aligned") << "\x1E\x1F" "abc"s << "de"s
                                                         << QStringList{blanks(21) + u"abc"_s, blanks(22) + u"de"_s,
                                                                        blanks(24), blanks(24), blanks(24)};
    QTest::newRow("mark on line 2 only: removed, nothing runs")
        << "  abc"s << "\x1F" "de"s << QStringList{u"  abc"_s, u"de"_s, QString(), QString(), QString()};
}

void tst_Transfer::readMarks()
{
    QFETCH(std::string, line1);
    QFETCH(std::string, line2);
    QFETCH(QStringList, shown);
    QVERIFY(start());
    f->instrument(0).model().addressBlock() = block({line1, line2, "", "", ""});
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(f->edits(), shown);
    // The read runs the formatting without checking its radio button.
    QVERIFY(!f->ui().Zentriert->isChecked() && !f->ui().Rechtsbuendig->isChecked());
    QVERIFY(f->boxes().boxes().isEmpty());
}

// The formatting that a mark runs checks the lines as the read left them: a
// line of 24 characters is refused with its box, and nothing is aligned.
void tst_Transfer::readMarkWithLongLineRefuses()
{
    QVERIFY(start());
    f->instrument(0).model().addressBlock() = block({"\x1E" "abc", "", std::string(24, 'q'), "", ""});
    bool busyWhileBoxOpen = false;
    f->boxes().beforeAnswer = [&](QMessageBox*) { busyWhileBoxOpen = f->ui().ButtonAbbruch->isEnabled(); };
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->boxes().texts(),
             QStringList{u"Die Adresszeile 3 hat 24 Zeichen!\r\n\r\nZentriert sind nur 23 erlaubt!"_s});
    QVERIFY(busyWhileBoxOpen);
    QCOMPARE(f->edits(), (QStringList{u"abc"_s, QString(), QString(24, u'q'), QString(), QString()}));
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QVERIFY(idle());
}

void tst_Transfer::write_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<QString>("alignment"); // radio button checked before the texts are set
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<std::vector<uint8_t>>("sent");

    const QStringList texts{u"  abc  "_s, u"\tx \t"_s, QString(), u"31608 Tannwiesen, Germany"_s,
                            u"ABCDEFGHIJKLMNOPQRSTUVWX"_s};
    QTest::newRow("Tormel7 with Right: no marks, leading blanks kept")
        << u"Tormel7 K41"_s << u"Right"_s << texts
        << payload({"  abc", "\tx", "", "31608 Tannwiesen, German", "ABCDEFGHIJKLMNOPQRSTUVWX"});
    QTest::newRow("ZENOlite with Right: 1F and the bare text")
        << u"ZENOlite K41"_s << u"Right"_s << texts
        << payload({"\x1F" "abc", "\x1F" "x", "\x1F", "\x1F" "31608 Tannwiesen, Germa", "\x1F" "ABCDEFGHIJKLMNOPQRSTUVW"});
    QTest::newRow("ZENOlite with Center: 1E")
        << u"ZENOlite K41"_s << u"Center"_s << texts
        << payload({"\x1E" "abc", "\x1E" "x", "\x1E", "\x1E" "31608 Tannwiesen, Germa", "\x1E" "ABCDEFGHIJKLMNOPQRSTUVW"});
    QTest::newRow("ZENOlite with Left: no marks")
        << u"ZENOlite K41"_s << u"Left"_s << texts
        << payload({"  abc", "\tx", "", "31608 Tannwiesen, German", "ABCDEFGHIJKLMNOPQRSTUVWX"});
    QTest::newRow("zenolite in other case: no marks")
        << u"Zenolite K41"_s << u"Right"_s << QStringList{u"a"_s} << payload({"a", "", "", "", ""});
    QTest::newRow("five empty fields: 126 zeros")
        << u"Tormel7 K41"_s << QString() << QStringList{QString(), QString(), QString(), QString(), QString()}
        << std::vector<uint8_t>(126, 0);
    QTest::newRow("German letters as Windows-1252")
        << u"Tormel7 K41"_s << QString()
        << QStringList{u"M\u00FCller"_s, u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF"_s, u"5 \u20AC"_s}
        << payload({"M\xFCller", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "5 \x80", "", ""});
}

void tst_Transfer::write()
{
    QFETCH(QString, instrument);
    QFETCH(QString, alignment);
    QFETCH(QStringList, texts);
    QFETCH(std::vector<uint8_t>, sent);
    QVERIFY(start({instrument}));
    Ui::TLydrano& ui = f->ui();
    f->setEdits({}); // so that checking Right or Center is not refused
    if (alignment == u"Right")
        ui.Rechtsbuendig->setChecked(true);
    else if (alignment == u"Center")
        ui.Zentriert->setChecked(true);
    else if (alignment == u"Left")
        ui.Linksbuendig->setChecked(true);
    f->setEdits(texts);

    QTest::mouseClick(ui.Adresse_schreiben, Qt::LeftButton);

    QCOMPARE(ui.Status->text(), u" OK "_s);
    QCOMPARE(ui.Rechtsbuendig->isChecked(), alignment == u"Right");
    QCOMPARE(f->receivedPayload(0, Write), sent);
    const auto& stored = f->instrument(0).model().addressBlock();
    QVERIFY(std::equal(stored.begin(), stored.end(), sent.begin()));
    QCOMPARE(f->edits().mid(0, texts.size()), texts); // a write never changes the edits
    QVERIFY(idle());
    QCOMPARE(f->hid().CurrentDevice, nullptr);
    QVERIFY(f->boxes().boxes().isEmpty());
}

// What is written reads back the same (marks run their formatting).
void tst_Transfer::writeThenReadRoundTrip()
{
    QVERIFY(start());
    const QStringList texts{u"Gro\u00DFe M\u00FChle"_s, u"\u00C4rzte & S\u00F6hne"_s, u"\u00DCberm\u00E4\u00DFig"_s,
                            u"Tel 0555"_s, u"www.x.de / a@x.de"_s};
    f->setEdits(texts);
    f->ui().Adresse_schreiben->click();
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    f->ui().Button1->click();
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(f->edits(), texts);

    f->ui().Zentriert->setChecked(true); // centres the edits
    f->ui().Adresse_schreiben->click();
    f->ui().Button1->click();
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->edits()[0], blanks(6) + u"Gro\u00DFe M\u00FChle"_s);
    QCOMPARE(f->edits()[4], blanks(3) + u"www.x.de / a@x.de"_s);
}

// Busy: read and write off, then Cancel on; idle: Cancel off, then read on,
// then write on.
void tst_Transfer::buttonOrder()
{
    QVERIFY(start());
    EnableLog spy(f->ui());
    const QStringList cycle{u"Adresse_lesen off"_s, u"Adresse_schreiben off"_s, u"ButtonAbbruch on"_s,
                            u"ButtonAbbruch off"_s, u"Adresse_lesen on"_s, u"Adresse_schreiben on"_s};
    f->ui().Adresse_lesen->click();
    QCOMPARE(spy.log, cycle);
    spy.log.clear();
    f->ui().Adresse_schreiben->click();
    QCOMPARE(spy.log, cycle);
}

// The clicked button is disabled while the operation runs; the focus goes to
// the window itself, not to the next control, so that Ctrl+Alt+D afterwards
// opens the HID window.
void tst_Transfer::focusStaysWithTheWindow()
{
    QVERIFY(start());
    QTest::mouseClick(f->ui().Adresse_lesen, Qt::LeftButton);
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(QApplication::focusWidget(), &f->window());
    QVERIFY(!f->hid().isVisible());
    QTest::keyClick(&f->window(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(f->hid().isVisible());
}

void tst_Transfer::noInstrument()
{
    QVERIFY(start({}));
    QCOMPARE(f->boxes().texts(), QStringList{u"No connected device found!"_s});
    QCOMPARE(f->boxes().boxes().first().caption, u"Fehler"_s);
    const QStringList before = f->edits();
    for (QPushButton* button : {f->ui().Adresse_lesen, f->ui().Adresse_schreiben}) {
        f->ui().Status->setText(u"--"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f->ui().Status->text(), u" Error !"_s);
        QVERIFY(idle());
        QCOMPARE(f->edits(), before);
    }
    QCOMPARE(f->hid().CurrentDevice, nullptr);
}

// A name that no listed device carries: " Error !" for the write as well,
// and the listed instrument hears nothing.
void tst_Transfer::selectionFails()
{
    QVERIFY(start({u"ZENOlite K41"_s}));
    SelectedDevice = u"ZENOlite K42"_s;
    f->ui().Adresse_schreiben->click();
    QCOMPARE(f->ui().Status->text(), u" Error !"_s);
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->ui().Status->text(), u" Error !"_s);
    QVERIFY(f->instrument(0).model().received().empty());
    QVERIFY(idle());
}

void tst_Transfer::rightCommandFailsCheckin()
{
    QVERIFY(start());
    ChecksumSpoiler spoiler;
    f->hid().OnData = lydrano::hid::TNotifyEvent(&spoiler, &ChecksumSpoiler::relay);
    f->instrument(0).model().addressBlock() = block({"abc", "", "", "", ""});
    const QStringList before = f->edits();

    f->ui().Adresse_lesen->click();
    QCOMPARE(f->ui().Status->text(), u" Error !"_s);
    QCOMPARE(ResponseCommand, int32_t(Read)); // set before the checksum was judged
    QCOMPARE(f->edits(), before);             // no line taken out of it

    f->ui().Adresse_schreiben->click();
    QCOMPARE(f->ui().Status->text(), u" Fehler !"_s);
    QCOMPARE(ResponseCommand, int32_t(Write));
    QVERIFY(idle());
}

void tst_Transfer::noFrameEndedByCancel_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("firstPass"); // Cancel handled in the operation's first message pass
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("failure");
    QTest::newRow("read, Cancel in the wait") << false << false << u"Read Address"_s << u" Error !"_s;
    QTest::newRow("write, Cancel in the wait") << true << false << u"Send Address"_s << u" Fehler !"_s;
    QTest::newRow("read, Cancel in the first pass") << false << true << u"Read Address"_s << u" Error !"_s;
    QTest::newRow("write, Cancel in the first pass") << true << true << u"Send Address"_s << u" Fehler !"_s;
}

// The exchange returns without a frame; the window stays usable while the
// operation waits, and Cancel ends it as failed, whenever it comes after the
// operation has started: queued before the click, it is handled in the
// operation's first message pass; keyed to the exchange's return
// (FrameLength 0), it comes in the wait.
void tst_Transfer::noFrameEndedByCancel()
{
    QFETCH(bool, write);
    QFETCH(bool, firstPass);
    QFETCH(QString, running);
    QFETCH(QString, failure);
    QVERIFY(start());
    unplugUnnoticed(0);
    Ui::TLydrano& ui = f->ui();
    bool waitedBusy = false;
    const auto cancel = [&] {
        waitedBusy = !ui.Adresse_lesen->isEnabled() && !ui.Adresse_schreiben->isEnabled()
                     && ui.ButtonAbbruch->isEnabled() && ui.Status->text() == running;
        ui.Button1->click(); // "empty" runs meanwhile
        ui.ButtonAbbruch->click();
    };
    f->hid().FrameLength = -1;
    if (firstPass)
        QMetaObject::invokeMethod(&f->window(), cancel, Qt::QueuedConnection);
    else
        whenever([&] { return f->hid().FrameLength == 0; }, cancel);
    // A Cancel that was lost would leave the operation waiting for ever; this
    // one ends it after a while and tells.
    bool cancelLost = false;
    bool ended = false;
    QTimer::singleShot(5000, &f->window(), [&] {
        if (ended)
            return;
        cancelLost = true;
        CancelRequested = true;
    });
    (write ? ui.Adresse_schreiben : ui.Adresse_lesen)->click();
    ended = true;

    QVERIFY(!cancelLost);
    QVERIFY(waitedBusy);
    QVERIFY(CancelRequested);
    QVERIFY(!ResponseReady);
    QCOMPARE(ui.Status->text(), failure);
    QCOMPARE(f->edits(), (QStringList{QString(), QString(), QString(), QString(), QString()}));
    QVERIFY(idle());
    QCOMPARE(f->hid().CurrentDevice, nullptr);
    QVERIFY(f->instrument(0).model().received().empty());
}

void tst_Transfer::answerLongerThanTheCopy_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("status");
    QTest::newRow("509 words: 1024 bytes fit") << 509 << u" OK "_s;
    QTest::newRow("510 words: 1026 bytes do not") << 510 << u" Error !"_s;
}

void tst_Transfer::answerLongerThanTheCopy()
{
    QFETCH(int, words);
    QFETCH(QString, status);
    QVERIFY(start());
    // 'A' 'B' in every word: the lines read "ABAB...".
    f->instrument(0).model().setAnswer(Read, std::vector<uint16_t>(size_t(words), 0x4142));
    f->ui().Adresse_lesen->click();
    QCOMPARE(f->ui().Status->text(), status);
    if (words > 509) {
        // Nothing of the long frame was copied: the exchange's error frame was.
        QCOMPARE(RecvBuf[0], uint8_t(0xFF));
        QCOMPARE(RecvBuf[1], uint8_t(0xFF));
        QVERIFY(std::all_of(RecvBuf.begin() + 6, RecvBuf.end(), [](uint8_t b) { return b == 0; }));
        QVERIFY(f->edits()[0] != u"ABABABABABABABABABABABAB"_s);
    } else {
        QCOMPARE(f->edits()[0], u"ABABABABABABABABABABABAB"_s);
    }
    QVERIFY(idle());
}

void tst_Transfer::untrustedAnswer_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("fault"); // short | held
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("reportsSent");
    QTest::newRow("read, input reports of 10 bytes") << false << u"short"_s << u" Error !"_s << 1;
    QTest::newRow("write, input reports of 10 bytes: acknowledged in 5") << true << u"short"_s << u" OK "_s << 3;
    QTest::newRow("read, held by another program") << false << u"held"_s << u" Error !"_s << 0;
    QTest::newRow("write, held by another program") << true << u"held"_s << u" Fehler !"_s << 0;
}

// An instrument whose input reports are shorter than the words they declare
// gives no lines (the missing bytes would read as zeros and pass the
// checksum); one that another program holds is not spoken to at all. The
// acknowledgement of a write declares no words, so 10 bytes hold it whole.
void tst_Transfer::untrustedAnswer()
{
    QFETCH(bool, write);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(int, reportsSent);
    QVERIFY(start());
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"ABC Messtechnik", "Lindenweg 27", "31608 Tannwiesen", "", ""});
    if (fault == u"short"_s)
        model.faults().inputReportBytes = 10;
    else
        f->instrument(0).device().description().heldElsewhere = true;
    f->setEdits({u"kept"_s});
    (write ? f->ui().Adresse_schreiben : f->ui().Adresse_lesen)->click();

    QCOMPARE(f->ui().Status->text(), status);
    QCOMPARE(int(model.received().size()), reportsSent);
    QCOMPARE(f->edits()[0], u"kept"_s);
    QVERIFY(!f->instrument(0).device().locked());
    QVERIFY(idle());
}

// Cancel while the instrument is busy enables the buttons at once; a read
// started then runs inside the first, to its end; the first then finds no
// current device and fails.
void tst_Transfer::secondOperationAfterCancel()
{
    QVERIFY(start());
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"inner", "", "", "", ""});
    model.faults().busyPolls = 250; // five seconds of a busy first report
    model.faults().busyAt = 0;
    Ui::TLydrano& ui = f->ui();
    QString innerStatus;
    bool innerRan = false;
    whenever([&] { return model.fetchCount() >= 3; }, [&] {
        QTest::mouseClick(ui.ButtonAbbruch, Qt::LeftButton);
        QVERIFY(ui.Adresse_lesen->isEnabled());
        QTest::mouseClick(ui.Adresse_lesen, Qt::LeftButton); // returns when the inner read has ended
        innerStatus = ui.Status->text();
        innerRan = true;
    });
    QTest::mouseClick(ui.Adresse_lesen, Qt::LeftButton);

    QVERIFY(innerRan);
    QCOMPARE(innerStatus, u" OK "_s);
    QCOMPARE(ui.Status->text(), u" Error !"_s);
    QCOMPARE(f->edits()[0], u"inner"_s);
    QVERIFY(model.fetchCount() < 250); // the first exchange did not poll to its end
    QVERIFY(idle());
    QCOMPARE(f->hid().CurrentDevice, nullptr);
}

// Cancel and a new click while each operation is busy in its exchange: the
// operations nest three deep, a click past that does nothing, and every one
// ends at the next pause of its exchange.
void tst_Transfer::operationsNestAtMostThreeDeep()
{
    QVERIFY(start());
    auto& model = f->instrument(0).model();
    model.faults().busyPolls = 1000000; // every report: busy for good
    Ui::TLydrano& ui = f->ui();
    bool outerEnded = false;
    int clicks = 0;
    QStringList statusAfterClick; // in the order the clicks returned, innermost first
    // With `started` operations begun (one data report 0 each) and the
    // newest busy: Cancel, then a new read inside it.
    std::function<void(size_t)> nestInto = [&](size_t started) {
        whenever([&, started] { return outerEnded || (model.received().size() == started && ui.ButtonAbbruch->isEnabled()); },
                 [&, started] {
                     if (outerEnded)
                         return;
                     ++clicks;
                     ui.ButtonAbbruch->click();
                     if (clicks < 5)
                         nestInto(started + 1);
                     ui.Status->setText(u"--"_s);
                     ui.Adresse_lesen->click(); // returns when that read has ended
                     statusAfterClick << ui.Status->text();
                 });
    };
    nestInto(1);
    ui.Adresse_lesen->click();
    outerEnded = true;
    QTest::qWait(20); // the last pending check sees outerEnded and goes

    QCOMPARE(model.received().size(), size_t(3)); // three operations, one data report 0 each
    QCOMPARE(clicks, 3);                           // the third click came at the bound
    // The click at the bound did nothing; the two reads inside ended failed.
    QCOMPARE(statusAfterClick, (QStringList{u"--"_s, u" Error !"_s, u" Error !"_s}));
    QCOMPARE(ui.Status->text(), u" Error !"_s);
    QVERIFY(model.fetchCount() < 20); // each exchange ended at the pause after its Cancel
    QVERIFY(idle());
    QCOMPARE(f->hid().CurrentDevice, nullptr);
}

// Cancel while the instrument is busy between two parts of the answer, and
// a line typed after it: the read stops its exchange (nothing more is sent),
// shows its failure and leaves the edits as they are.
void tst_Transfer::cancelledReadKeepsTheEdits()
{
    QVERIFY(start());
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"from the instrument", "", "", "", ""});
    model.faults().busyAt = 1; // follow-up request 1
    model.faults().busyPolls = 100;
    Ui::TLydrano& ui = f->ui();
    f->setEdits({u"one"_s, u"two"_s});
    size_t sentAtCancel = 0;
    whenever([&] { return model.fetchCount() >= 3; }, [&] {
        ui.ButtonAbbruch->click();
        sentAtCancel = model.received().size();
        ui.Adresse1->setText(u"typed after Cancel"_s);
    });
    ui.Adresse_lesen->click();

    QCOMPARE(ui.Status->text(), u" Error !"_s);
    QCOMPARE(f->edits(), (QStringList{u"typed after Cancel"_s, u"two"_s, QString(), QString(), QString()}));
    QCOMPARE(sentAtCancel, size_t(2));
    QCOMPARE(model.received().size(), sentAtCancel);
    QVERIFY(model.fetchCount() < 10);
    QVERIFY(idle());
}

void tst_Transfer::cancelledWrite_data()
{
    QTest::addColumn<QString>("when"); // first pass | fetch 3 | after frame
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("reportsSent");
    QTest::addColumn<bool>("stored");
    // Each output report is answered busy 5 times: fetch 3 is a pause of
    // data report 0; the instrument stores each data report as it comes.
    QTest::newRow("Cancel before data report 0: nothing sent") << u"first pass"_s << u" Fehler !"_s << 0 << false;
    QTest::newRow("Cancel in a pause of data report 0: every data report sent, stored whole")
        << u"fetch 3"_s << u" Fehler !"_s << 3 << true;
    QTest::newRow("Cancel after the frame: stored, and said so") << u"after frame"_s << u" OK "_s << 3 << true;
}

void tst_Transfer::cancelledWrite()
{
    QFETCH(QString, when);
    QFETCH(QString, status);
    QFETCH(int, reportsSent);
    QFETCH(bool, stored);
    QVERIFY(start({u"Tormel7 K41"_s}));
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"old 1", "old 2", "old 3", "old 4", "old 5"});
    model.faults().storeEachDataReport = true;
    CancelAfterFrame relay;
    if (when == u"after frame"_s) {
        f->hid().OnData = lydrano::hid::TNotifyEvent(&relay, &CancelAfterFrame::relay);
    } else {
        model.faults().busyPolls = 5;
        if (when == u"first pass"_s)
            QMetaObject::invokeMethod(f->ui().ButtonAbbruch, &QPushButton::click, Qt::QueuedConnection);
        else
            whenever([&] { return model.fetchCount() >= 3; }, [&] { f->ui().ButtonAbbruch->click(); });
    }
    f->setEdits({u"new 1"_s, u"new 2"_s, u"new 3"_s, u"new 4"_s, u"new 5"_s});
    f->ui().Adresse_schreiben->click();

    QVERIFY(CancelRequested);
    QCOMPARE(f->ui().Status->text(), status);
    QCOMPARE(int(model.received().size()), reportsSent);
    QCOMPARE(model.addressBlock(), stored ? block({"new 1", "new 2", "new 3", "new 4", "new 5"})
                                          : block({"old 1", "old 2", "old 3", "old 4", "old 5"}));
    QVERIFY(idle());
}

// Another listed device sends a report of its own while the instrument is
// busy between two parts of the answer (every device delivers from the
// moment it is listed): the lines read are the instrument's.
void tst_Transfer::reportOfAnotherDeviceDuringRead()
{
    QVERIFY(start({u"ZENOlite K41"_s, u"Tormel7 K41"_s}));
    SelectedDevice = u"ZENOlite K41"_s;
    auto& model = f->instrument(0).model();
    model.addressBlock() = block({"Autohaus Mueller GmbH", "", "", "", ""});
    model.faults().busyAt = 1; // follow-up request 1
    model.faults().busyPolls = 5;
    const int rxPos = f->hid().RxPos;
    bool appendedInPause = false;
    whenever([&] { return model.fetchCount() >= 2; }, [&] {
        f->instrument(1).device().pushInputReport({0, 0x00, 0x00, 0x02, 0x02, 'Z', 'Z', 'Z', 'Z'});
        appendedInPause = QTest::qWaitFor([&] { return f->hid().RxPos == rxPos + 4; }, 10000);
    });
    f->ui().Adresse_lesen->click();

    QVERIFY(appendedInPause);
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(f->edits()[0], u"Autohaus Mueller GmbH"_s);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(HIDReader::RxBuffer.data()) + rxPos, 4), QByteArray("ZZZZ"));
}

// The program's own event loop: closing the main window while a read waits
// for an answer that never comes ends the read as cancelled and the program.
void tst_Transfer::closingDuringWaitEndsTheProgram()
{
    f.reset();
    const lydrano::testing::VirtualTime time; // as in the fixture
    lydrano::platform::SimBackend* backend = nullptr;
    std::unique_ptr<lydrano::instrument::SimInstrument> zeno;
    QString statusAtEnd;
    bool readEnded = false;
    whenever([&] { return Lydrano && Lydrano->isVisible() && Lydrano->controls()->ListBox1->count() == 1; }, [&] {
        backend->setAutoReport(false);
        backend->unplug(zeno->devicePtr());
        HIDReader::HID_Unit->HidCtl->rescan();
        whenever([] { return Lydrano->controls()->ButtonAbbruch->isEnabled(); }, [] { Lydrano->close(); });
        Lydrano->controls()->Adresse_lesen->click();
        statusAtEnd = Lydrano->controls()->Status->text();
        readEnded = true;
    });
    const int rc = lydrano::windows::Application::runWindows([&] {
        auto b = std::make_unique<lydrano::platform::SimBackend>();
        backend = b.get();
        zeno = lydrano::instrument::SimInstrument::plug(*b, {.vendorId = 0x152A, .productId = 0x83F0, .product = u"ZENOlite K41"_s});
        return b;
    });
    QCOMPARE(rc, 0);
    QVERIFY(readEnded);
    QVERIFY(CancelRequested);
    QCOMPARE(statusAtEnd, u" Error !"_s);
    QCOMPARE(Lydrano, nullptr);
    zeno.reset();
    resetUnitState();
}

// Closing the main window while the instrument keeps the exchange busy: the
// exchange ends at its next pause and the program at once, the instrument
// closed and its reader stopped.
void tst_Transfer::closingDuringBusyExchangeEndsAtOnce()
{
    f.reset();
    const lydrano::testing::VirtualTime time; // as in the fixture
    std::unique_ptr<lydrano::instrument::SimInstrument> zeno;
    QElapsedTimer sinceClose;
    whenever([&] { return zeno && zeno->model().fetchCount() >= 3; }, [&] {
        sinceClose.start();
        Lydrano->close();
    });
    whenever([&] { return Lydrano && Lydrano->isVisible() && Lydrano->controls()->ListBox1->count() == 1; },
             [&] { Lydrano->controls()->Adresse_lesen->click(); });
    const int rc = lydrano::windows::Application::runWindows([&] {
        auto b = std::make_unique<lydrano::platform::SimBackend>();
        zeno = lydrano::instrument::SimInstrument::plug(*b, {.vendorId = 0x152A, .productId = 0x83F0, .product = u"ZENOlite K41"_s});
        zeno->model().faults().busyPolls = 1000000;
        return b;
    });
    const qint64 closing = sinceClose.elapsed();

    QCOMPARE(rc, 0);
    QVERIFY(sinceClose.isValid());
    QVERIFY2(closing < 1000, qPrintable(QString::number(closing)));
    QCOMPARE(zeno->device().openHandles(), 0);
    QCOMPARE(Lydrano, nullptr);
    zeno.reset();
    resetUnitState();
}

// Closing the main window in a pause between the data reports of a write:
// the window is hidden at once, the write's data reports all go out (the
// instrument stores each as it comes, so the block ends all new), and the
// program ends at the first pause after them, without the acknowledgement.
void tst_Transfer::closingDuringWriteSendsItWhole()
{
    f.reset();
    const lydrano::testing::VirtualTime time; // as in the fixture
    std::unique_ptr<lydrano::instrument::SimInstrument> zeno;
    bool hiddenAtOnce = false;
    whenever([&] { return zeno && zeno->model().fetchCount() >= 3; }, [&] {
        Lydrano->close();
        hiddenAtOnce = !Lydrano->isVisible();
    });
    whenever([&] { return Lydrano && Lydrano->isVisible() && Lydrano->controls()->ListBox1->count() == 1; }, [&] {
        const auto edits = {Lydrano->controls()->Adresse1, Lydrano->controls()->Adresse2,
                            Lydrano->controls()->Adresse3, Lydrano->controls()->Adresse4,
                            Lydrano->controls()->Adresse5};
        for (QLineEdit* edit : edits)
            edit->setText(u"new"_s);
        Lydrano->controls()->Adresse_schreiben->click();
    });
    const int rc = lydrano::windows::Application::runWindows([&] {
        auto b = std::make_unique<lydrano::platform::SimBackend>();
        zeno = lydrano::instrument::SimInstrument::plug(*b, {.vendorId = 0x152A, .productId = 0x83F0, .product = u"Tormel7 K41"_s});
        zeno->model().addressBlock() = block({"old", "old", "old", "old", "old"});
        zeno->model().faults().busyPolls = 5;
        zeno->model().faults().storeEachDataReport = true;
        return b;
    });

    QCOMPARE(rc, 0);
    QVERIFY(hiddenAtOnce);
    QCOMPARE(zeno->model().receivedCount(), 3);
    QCOMPARE(zeno->model().fetchCount(), 6 + 6 + 1); // the last one's first busy answer, then the stop
    QCOMPARE(zeno->model().addressBlock(), block({"new", "new", "new", "new", "new"}));
    QCOMPARE(zeno->device().openHandles(), 0);
    QCOMPARE(Lydrano, nullptr);
    zeno.reset();
    resetUnitState();
}

QTEST_MAIN(tst_Transfer)
#include "tst_transfer.moc"
