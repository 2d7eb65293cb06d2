// The main window through the real windows: both are created as at program
// start, with THID_Unit on the sim backend, and driven with mouse and keys.
//  * the form: the controls of the layout, fonts, pictures, tab order
//  * start-up: the wait, the title, the first fill of the device list or the
//    "No connected device found!" box
//  * the device list: reversed order, top entry chosen, the user's choice,
//    refills on device changes, duplicates
//  * Ctrl+Alt+D, the HID window, "USB Error", the minimum size
//  * closing: CancelRequested, the end of the event loop, a clean exit

#include "app/Application.h"
#include "app/ElasticForm.h"
#include "app/FormLydranoAdresse.h"
#include "app/GroupBoxStyle.h"
#include "app/LayoutPalette.h"
#include "app/Pictures.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "instrument/SimInstrument.h"
#include "app/UnopenedText.h"
#include "hid/platform/sim/SimBackend.h"
#include "ui_FormLydranoAdresse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

using namespace FormLydranoAdresse;
using HIDReader::HID_Unit;
using hidplatform::SimBackend;
using hidplatform::SimDevice;
using hidplatform::SimDeviceSpec;

namespace {

const QString NoDevice = QStringLiteral("No connected device found!");
const QString UsbError = QStringLiteral("USB Error");

QString startTitle()
{
    return QStringLiteral("Tormel7_K41/USB_ZENOliteAdress V1.02    ");
}

// A supported instrument (a ZENOlite id); the display name is the product
// text, plus " (Serial=...)" when a serial number is given.
SimDeviceSpec instrumentSpec(const QString& product, const QString& serial = {})
{
    return {.vendorId = 0x152A, .productId = 0x83F0, .product = product, .serial = serial};
}

SimDeviceSpec otherHidDevice()
{
    return {.vendorId = 0x046D, .productId = 0xC077, .product = QStringLiteral("USB Optical Mouse")};
}

// Answers the device-error boxes as a user would. A box runs its own event
// loop, out of reach of QTRY_*, so a timer looks for it among the top-level
// widgets, notes its text and what the main window showed, and presses OK.
class ErrorBoxAnswerer : public QObject {
public:
    struct Seen {
        QString text;
        QMessageBox::Icon icon;
        QString mainTitle;
        int listedDevices;
        bool mainVisible;
        QStringList buttons;
        bool selectable;
    };
    QList<Seen> seen;

    ErrorBoxAnswerer()
    {
        connect(&timer_, &QTimer::timeout, this, &ErrorBoxAnswerer::look);
        timer_.start(20);
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Seen& s : seen)
            t << s.text;
        return t;
    }

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->windowTitle() != QStringLiteral("Fehler"))
                continue;
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            seen.push_back({box->text(), box->icon(), Lydrano ? Lydrano->windowTitle() : QString(),
                            Lydrano ? Lydrano->controls()->ListBox1->count() : -1, Lydrano && Lydrano->isVisible(),
                            buttons, bool(box->textInteractionFlags() & Qt::TextSelectableByMouse)});
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        }
    }
    QTimer timer_;
};

// Notes when the main window first became visible and what it showed then,
// and what the HID window had found when the showing began (the first call
// queued to the main window is the event loop's showing, FormShow first).
class FirstShowWatcher : public QObject {
public:
    explicit FirstShowWatcher(QWidget* w) { w->installEventFilter(this); clock.start(); }
    QElapsedTimer clock;
    qint64 shownAfterMs = -1;
    QString title;
    int listedDevices = -1;
    std::optional<QStringList> matchingWhenShowingBegan;
    QStringList matchingWhenShown;
    qint64 showingBeganAfterMs = -1;
    std::optional<bool> controlsWhenShowingBegan;
    qint64 controlsMadeAfterMs = -1; // the first child added

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall && !matchingWhenShowingBegan) {
            matchingWhenShowingBegan = HID_Unit->MatchingDevices;
            showingBeganAfterMs = clock.elapsed();
            controlsWhenShowingBegan = Lydrano->findChild<QWidget*>() != nullptr;
        }
        if (e->type() == QEvent::ChildAdded && controlsMadeAfterMs < 0)
            controlsMadeAfterMs = clock.elapsed();
        if (e->type() == QEvent::Show && shownAfterMs < 0) {
            shownAfterMs = clock.elapsed();
            title = Lydrano->windowTitle();
            listedDevices = Lydrano->controls()->ListBox1->count();
            matchingWhenShown = HID_Unit->MatchingDevices;
        }
        return false;
    }
};

enum class Time { Virtual, Real };

// Both windows as at program start, over a sim backend with the given
// devices already plugged in. The program's waits run on virtual time
// (MessagePump::VirtualTime) unless the test measures them.
class Windows {
public:
    explicit Windows(const QList<SimDeviceSpec>& devices = {}, Time time = Time::Virtual)
    {
        if (time == Time::Virtual)
            virtualTime.emplace();
        auto backend = std::make_unique<SimBackend>();
        sim = backend.get();
        // Present at start, as the system's devices are: no arrival reported.
        sim->setAutoReport(false);
        for (const SimDeviceSpec& d : devices)
            plugged.push_back(sim->plug(d));
        sim->setAutoReport(true);
        Application::createWindows([&backend] { return std::unique_ptr<hidplatform::Backend>(std::move(backend)); });
        watcher = std::make_unique<FirstShowWatcher>(Lydrano);
    }
    ~Windows()
    {
        watcher.reset();
        Application::destroyWindows();
        resetUnitState();
    }

    // The start-up is over: shown, active, first activation handled.
    bool started() const { return Lydrano->isVisible() && !FirstActivation && Lydrano->isActiveWindow(); }

    Ui::TLydrano* ui() const { return Lydrano->controls(); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < ui()->ListBox1->count(); ++i)
            names << ui()->ListBox1->item(i)->text();
        return names;
    }
    int selectedRow() const
    {
        const auto rows = ui()->ListBox1->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // A click of the user on a row of the device list.
    void clickRow(int row) const
    {
        QListWidget* list = ui()->ListBox1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // A click on the window's own background (the white panel, below the status label).
    void clickBackground() const
    {
        QWidget* panel = ui()->Paneltext;
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 4, panel->height() * 85 / 100));
    }
    // A key press delivered like a real one: to the widget with the focus.
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Lydrano;
        QTest::keyClick(target, key, modifiers);
    }

    std::optional<MessagePump::VirtualTime> virtualTime; // outlives the windows
    SimBackend* sim = nullptr; // owned by the HID window's controller
    QList<std::shared_ptr<SimDevice>> plugged;
    std::unique_ptr<FirstShowWatcher> watcher;
};

constexpr int Timeout = 15000;

} // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void formLayout_data();
    void formLayout();
    void formSettings();
    void noControlIsDrawnThroughAStyleSheet();
    void picturesAreLoadedByName();

    void startWithoutInstrument();
    void firstScanIsNotShownBeforeActivation();
    void controlsAreMadeInTheShowingWait();
    void twoInstrumentsNewestOnTop();
    void refillDropsTheUsersChoice_data();
    void refillDropsTheUsersChoice();
    void duplicateNamesListedTwice();
    void ctrlAltD_data();
    void ctrlAltD();
    void ctrlAltDRaisesShownHidWindow();
    void hidWindowRightAfterStart();
    void switchingWindowsDoesNotRefill();
    void currentDeviceGone_data();
    void currentDeviceGone();
    void instrumentsThatCannotBeOpened_data();
    void instrumentsThatCannotBeOpened();
    void minimumSize();

    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
};

void tst_MainWindow::cleanup()
{
    QVERIFY(!Lydrano && !HID_Unit);
}

// ---- the form ---------------------------------------------------------------

void tst_MainWindow::formLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const char* parent, QRect r, QString text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << r << text;
    };
    const QString dashes(20, QLatin1Char('-'));
    row("ToolBar1", "TLydrano", {0, 0, 575, 36}, {});
    row("SpeedButtonExit", "ToolBar1", {0, 2, 33, 31}, {});
    row("Paneltext", "TLydrano", {1, 37, 568, 468}, {});
    row("GroupBox1", "Paneltext", {11, 0, 278, 139}, {});
    row("Image1", "GroupBox1", {8, 12, 175, 116}, {});
    row("Text_Datum", "GroupBox1", {163, 16, 94, 13}, dashes);
    row("GroupBox4", "Paneltext", {300, 1, 253, 456}, QStringLiteral("Address Printout"));
    row("Adresse1", "GroupBox4", {19, 129, 218, 23}, QStringLiteral("       Q V T GmbH"));
    row("Adresse2", "GroupBox4", {19, 166, 218, 23}, QStringLiteral("      Lindenweg 27"));
    row("Adresse3", "GroupBox4", {19, 205, 218, 23}, QStringLiteral("31608 Tannwiesen, Germany"));
    row("Adresse4", "GroupBox4", {19, 243, 218, 23}, QStringLiteral("+49 5555/4410-0 "));
    row("Adresse5", "GroupBox4", {19, 282, 218, 23}, QStringLiteral("www.qvt.de / info@qvt.de"));
    row("Adresse_lesen", "GroupBox4", {19, 20, 218, 29}, QStringLiteral("Device => PC"));
    row("Adresse_schreiben", "GroupBox4", {19, 54, 218, 28}, QStringLiteral("PC => Device"));
    row("Ausrichtung", "GroupBox4", {19, 370, 218, 79}, QStringLiteral("Alignment"));
    row("Linksbuendig", "Ausrichtung", {7, 14, 103, 14}, QStringLiteral("Left"));
    row("Eingerueckt", "Ausrichtung", {123, 14, 91, 14}, QStringLiteral("Indented"));
    row("Zentriert", "Ausrichtung", {122, 48, 84, 14}, QStringLiteral("Center"));
    row("Rechtsbuendig", "Ausrichtung", {7, 48, 103, 14}, QStringLiteral("Right"));
    row("ButtonAbbruch", "GroupBox4", {19, 86, 218, 28}, QStringLiteral("Cancel"));
    row("Button1", "GroupBox4", {19, 318, 94, 28}, QStringLiteral("empty"));
    row("Button2", "GroupBox4", {131, 318, 94, 28}, QStringLiteral("QVT"));
    row("ListBox1", "Paneltext", {16, 152, 265, 97}, {});
    row("Status", "Paneltext", {16, 272, 121, 20}, dashes);
}

// Every control where the layout puts it, at design size, with its text.
void tst_MainWindow::formLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    TLydrano window;
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(window.ElasticForm1->designGeometry(control), geometry);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        shown = edit->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        shown = box->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control); button && name != QLatin1String("SpeedButtonExit"))
        shown = button->text();
    QCOMPARE(shown, text);
}

// A style sheet on a control makes every control below it go through Qt's
// style sheet style (slow to set up) and stops fonts from passing down. The
// group boxes have a style of their own instead.
void tst_MainWindow::noControlIsDrawnThroughAStyleSheet()
{
    TLydrano window;
    Ui::TLydrano* ui = window.controls();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(qstrcmp(w->style()->metaObject()->className(), "QStyleSheetStyle") != 0,
                 qPrintable(w->objectName()));
    }
    for (QGroupBox* box : {ui->GroupBox1, ui->GroupBox4, ui->Ausrichtung})
        QVERIFY2(qobject_cast<GroupBoxStyle*>(box->style()), qPrintable(box->objectName()));
    // Controls without a font of their own show their parent's.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Paneltext, ui->Image1, ui->ToolBar1})
        QVERIFY2(w->font() == w->parentWidget()->font(), qPrintable(w->objectName()));
}

void tst_MainWindow::formSettings()
{
    TLydrano window;
    Ui::TLydrano* ui = window.controls();
    QCOMPARE(window.windowTitle(), QStringLiteral("Tormel7 Address Printout"));
    QCOMPARE(window.ElasticForm1->settings().designClient, QSize(575, 509));
    QCOMPARE(ui->Adresse3->text().size(), 25); // one more than can be typed
    QCOMPARE(ui->Adresse5->text().size(), 24);
    QVERIFY(ui->Adresse5->text().contains(QStringLiteral(" / ")));
    QVERIFY(!ui->ButtonAbbruch->isEnabled());
    QVERIFY(ui->Adresse_lesen->isEnabled() && ui->Adresse_schreiben->isEnabled());
    for (QRadioButton* r : {ui->Linksbuendig, ui->Eingerueckt, ui->Zentriert, ui->Rechtsbuendig}) {
        QVERIFY(!r->isChecked());
        QVERIFY(r->autoExclusive());
    }
    QCOMPARE(ui->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!ui->ListBox1->isSortingEnabled());
    QCOMPARE(ui->SpeedButtonExit->toolTip(), QStringLiteral("Exit Programm"));
    QCOMPARE(ui->SpeedButtonExit->focusPolicy(), Qt::NoFocus);
    QVERIFY(ui->Text_Datum->alignment() & Qt::AlignRight);
    // The panel is white; the controls on it have the layout's colours.
    QCOMPARE(ui->Paneltext->grab().toImage().pixelColor(ui->Paneltext->width() / 2, ui->Paneltext->height() - 5),
             QColor(Qt::white));
    QCOMPARE(ui->Adresse_lesen->palette().color(QPalette::Window), layoutPalette().color(QPalette::Window));

    // Fonts in pixels at design size; the edits line blanks up only in a fixed pitch.
    const auto px = [&](QWidget* w) { return window.ElasticForm1->designPixelSize(w); };
    QCOMPARE(px(&window), 12);
    QCOMPARE(px(ui->Adresse1), 13);
    QCOMPARE(px(ui->Adresse_lesen), 13);
    QVERIFY(ui->Adresse_lesen->font().bold());
    QCOMPARE(px(ui->Text_Datum), 11);
    QCOMPARE(px(ui->Status), 16);
    QVERIFY(ui->Status->font().bold());
    for (QLineEdit* e : {ui->Adresse1, ui->Adresse2, ui->Adresse3, ui->Adresse4, ui->Adresse5}) {
        const QFontMetrics m(e->font());
        for (const QString& c : QStringList{"i", "W", "m", ".", "\u00E4", "\u00DF", "\u00C9"}) // i W m . ä ß É
            QVERIFY2(m.horizontalAdvance(c) == m.horizontalAdvance(QLatin1Char(' ')),
                     qPrintable(QFontInfo(e->font()).family() + QLatin1Char(' ') + c));
        QCOMPARE(e->maxLength(), 32767); // the limit of 24 is a validator's: setMaxLength would cut Adresse3
    }

    // Tab order: the edits, the buttons and radio buttons of GroupBox4, then the list.
    QStringList chain;
    QWidget* w = ui->Adresse1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ui->Adresse1);
    QCOMPARE(chain, QStringList({"Adresse1", "Adresse2", "Adresse3", "Adresse4", "Adresse5", "Adresse_lesen",
                                 "Adresse_schreiben", "Linksbuendig", "Eingerueckt", "Zentriert", "Rechtsbuendig",
                                 "ButtonAbbruch", "Button1", "Button2", "ListBox1"}));

    // Pictures: the logo stretched into Image1, the exit picture with its
    // magenta background made transparent.
    QCOMPARE(ui->Image1->pixmap().size(), QSize(300, 203));
    QVERIFY(ui->Image1->hasScaledContents());
    QCOMPARE(QImage(QStringLiteral(":/pictures/logo.png")).hasAlphaChannel(), false);
    const QImage exit = ui->SpeedButtonExit->icon().pixmap(24, 24).toImage();
    QCOMPARE(exit.size(), QSize(24, 24));
    QCOMPARE(qAlpha(exit.pixel(0, 0)), 0);          // magenta corner
    QCOMPARE(QColor(exit.pixel(3, 13)), QColor(220, 0, 0)); // the arrow
    QCOMPARE(qAlpha(exit.pixel(14, 12)), 255);      // the doorway
    QCOMPARE(QImage(QStringLiteral(":/pictures/icon-128.png")).size(), QSize(128, 128));
}

// The pictures compiled in, by file name; a name that is not there gives a
// null pixmap.
void tst_MainWindow::picturesAreLoadedByName()
{
    QCOMPARE(Pictures::load("logo.png").size(), QSize(300, 203));
    QCOMPARE(Pictures::load("icon-64.png").size(), QSize(64, 64));
    QVERIFY(Pictures::load("no-such.png").isNull());
}

// ---- start-up ---------------------------------------------------------------

// Shown after the wait of more than 500 ms with its title and an empty list,
// then the box; a later activation does not show it again.
void tst_MainWindow::startWithoutInstrument()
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

// The window exists from the start; its controls are made in the first pass
// of FormShow's wait, which would otherwise only wait, and are all there, with
// the title FormShow set, when the window becomes visible.
void tst_MainWindow::controlsAreMadeInTheShowingWait()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite"))}, Time::Real); // measures the wait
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
    QCOMPARE(Lydrano->size(), Elastic::startClientSize(Lydrano->ElasticForm1->settings(), Lydrano->screen()->availableSize()));
    QCOMPARE(HID_Unit->DevListBox->count(), 1); // made by the first scan, in the wait
}

// The controller's first scan runs during the wait of FormShow, not before
// it: the HID window knows the instrument when the window becomes visible,
// the main window lists it only at its first activation.
void tst_MainWindow::firstScanIsNotShownBeforeActivation()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite"))});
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

void tst_MainWindow::twoInstrumentsNewestOnTop()
{
    ErrorBoxAnswerer answerer;
    const QString a = QStringLiteral("Tormel7 (Serial=A)"), b = QStringLiteral("Tormel7 (Serial=B)");
    Windows w({instrumentSpec(QStringLiteral("Tormel7"), QStringLiteral("A")), otherHidDevice(),
               instrumentSpec(QStringLiteral("Tormel7"), QStringLiteral("B"))});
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

void tst_MainWindow::refillDropsTheUsersChoice_data()
{
    QTest::addColumn<bool>("plugIn"); // plug another HID device in, or take one out
    QTest::newRow("a mouse plugged in") << true;
    QTest::newRow("a mouse unplugged") << false;
}

// After any change of the HID devices the list is filled again and its top
// entry chosen, whatever the user had chosen.
void tst_MainWindow::refillDropsTheUsersChoice()
{
    QFETCH(bool, plugIn);
    ErrorBoxAnswerer answerer;
    QList<SimDeviceSpec> devices{instrumentSpec(QStringLiteral("A")), instrumentSpec(QStringLiteral("B"))};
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

void tst_MainWindow::duplicateNamesListedTwice()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("Tormel7")), instrumentSpec(QStringLiteral("Tormel7"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    QCOMPARE(w.listed(), QStringList({"Tormel7", "Tormel7"}));
    w.clickRow(1);
    QCOMPARE(w.selectedRow(), 1);
    QCOMPARE(SelectedDevice, QStringLiteral("Tormel7"));
}

// ---- Ctrl+Alt+D and the HID window --------------------------------------------

enum class Focus { Edit, List, Window };
Q_DECLARE_METATYPE(Focus)

void tst_MainWindow::ctrlAltD_data()
{
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("shown");
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("on the window") << Focus::Window << ctrlAlt << Qt::Key_D << true;
    QTest::newRow("typed into an edit") << Focus::Edit << ctrlAlt << Qt::Key_D << false;
    QTest::newRow("in the device list") << Focus::List << ctrlAlt << Qt::Key_D << false;
    QTest::newRow("with Shift as well") << Focus::Window << (ctrlAlt | Qt::ShiftModifier) << Qt::Key_D << false;
    QTest::newRow("Ctrl only") << Focus::Window << Qt::KeyboardModifiers(Qt::ControlModifier) << Qt::Key_D << false;
    QTest::newRow("another key") << Focus::Window << ctrlAlt << Qt::Key_E << false;
}

void tst_MainWindow::ctrlAltD()
{
    QFETCH(Focus, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::Key, key);
    QFETCH(bool, shown);
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    // The first tab stop has the focus after the activation.
    QTRY_COMPARE(QApplication::focusWidget(), w.ui()->Adresse1);

    switch (focus) {
    case Focus::Edit:
        break;
    case Focus::List:
        w.ui()->ListBox1->setFocus();
        break;
    case Focus::Window:
        w.clickBackground(); // the window takes the focus itself
        QCOMPARE(QApplication::focusWidget(), Lydrano);
        break;
    }
    Windows::pressKey(key, modifiers);
    QCOMPARE(HID_Unit->isVisible(), shown);
    if (shown)
        QTRY_COMPARE(QApplication::activeWindow(), HID_Unit);
    QCOMPARE(w.listed(), QStringList{QStringLiteral("ZENOlite")});
}

// The HID window's label is sized only when the window is first shown; the
// first Ctrl+Alt+D after the start shows it complete: every HID device
// listed, the label at its place and as large as its text.
void tst_MainWindow::hidWindowRightAfterStart()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite")), otherHidDevice()});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    w.clickBackground();
    Windows::pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(QTest::qWaitForWindowExposed(HID_Unit));
    QStringList devices;
    for (int i = 0; i < HID_Unit->DevListBox->count(); ++i)
        devices << HID_Unit->DevListBox->item(i)->text();
    QCOMPARE(devices, (QStringList{QStringLiteral("ZENOlite"), QStringLiteral("USB Optical Mouse")}));
    QCOMPARE(HID_Unit->Label1->text(), QStringLiteral("Label1"));
    QCOMPARE(HID_Unit->Label1->geometry(), QRect(QPoint(64, 256), HID_Unit->Label1->sizeHint()));
    QVERIFY(HID_Unit->Label1->isVisible());
}

void tst_MainWindow::ctrlAltDRaisesShownHidWindow()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    HID_Unit->show();
    Lydrano->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Lydrano);
    w.clickBackground();
    Windows::pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE(QApplication::activeWindow(), HID_Unit);
}

void tst_MainWindow::switchingWindowsDoesNotRefill()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("A")), instrumentSpec(QStringLiteral("B"))});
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

void tst_MainWindow::currentDeviceGone_data()
{
    QTest::addColumn<bool>("otherInstrument");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::newRow("another instrument stays") << true << QStringList{UsbError} << QStringList{"A"};
    QTest::newRow("the last instrument") << false << QStringList({UsbError, NoDevice}) << QStringList();
}

// The instrument in use is unplugged: "USB Error", then the refill of the
// same rebuild (and "No connected device found!" when none is left).
void tst_MainWindow::currentDeviceGone()
{
    QFETCH(bool, otherInstrument);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, listedAfter);
    ErrorBoxAnswerer answerer;
    QList<SimDeviceSpec> devices{instrumentSpec(QStringLiteral("B"))};
    if (otherInstrument)
        devices.prepend(instrumentSpec(QStringLiteral("A")));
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

// ---- instruments that are there but cannot be opened ------------------------

namespace {

SimDeviceSpec refused(SimDeviceSpec spec, hidplatform::OpenFailure why)
{
    spec.openable = false;
    spec.openFailure = why;
    return spec;
}

} // namespace

void tst_MainWindow::instrumentsThatCannotBeOpened_data()
{
    using hidplatform::OpenFailure;
    QTest::addColumn<QList<SimDeviceSpec>>("devices");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("listed");

    // The access text depends on where this program and the udev rule are
    // (tst_udevaccess has its cases); the box carries it whole.
    const QString fix = accessFixText();
    const SimDeviceSpec tormel = instrumentSpec(QStringLiteral("Tormel7"), QStringLiteral("0042"));
    const SimDeviceSpec zeno = instrumentSpec(QStringLiteral("ZENOlite"));

    QTest::newRow("instrument without access")
        << QList<SimDeviceSpec>{refused(tormel, OpenFailure::AccessDenied)}
        << QStringList{"Tormel7 (Serial=0042) is connected, but this user may not open it.\n\n" + fix}
        << QStringList();
    QTest::newRow("instrument that fails otherwise")
        << QList<SimDeviceSpec>{refused(zeno, OpenFailure::Other)}
        << QStringList{"ZENOlite is connected, but could not be opened."} << QStringList();
    QTest::newRow("two without access")
        << QList<SimDeviceSpec>{refused(tormel, OpenFailure::AccessDenied), otherHidDevice(),
                                refused(zeno, OpenFailure::AccessDenied)}
        << QStringList{"These instruments are connected, but this user may not open them:\n"
                       "Tormel7 (Serial=0042)\nZENOlite\n\n" + fix}
        << QStringList();
    QTest::newRow("one of each")
        << QList<SimDeviceSpec>{refused(zeno, OpenFailure::Other), refused(tormel, OpenFailure::AccessDenied)}
        << QStringList{"Tormel7 (Serial=0042) is connected, but this user may not open it.\n\n" + fix
                       + "\n\nZENOlite is connected, but could not be opened."}
        << QStringList();
    QTest::newRow("only another device without access")
        << QList<SimDeviceSpec>{refused(otherHidDevice(), OpenFailure::AccessDenied)} << QStringList{NoDevice}
        << QStringList();
    QTest::newRow("an instrument that opens beside one that does not")
        << QList<SimDeviceSpec>{refused(tormel, OpenFailure::AccessDenied), zeno} << QStringList()
        << QStringList{"ZENOlite"};
}

// Where the main window has no instrument to offer but one is connected that
// could not be opened, its box names the instrument and the fix instead of
// claiming that none is connected; the tester lists it marked.
void tst_MainWindow::instrumentsThatCannotBeOpened()
{
    QFETCH(QList<SimDeviceSpec>, devices);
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
        if (w.plugged[i]->spec().openable)
            continue;
        SimDeviceSpec spec = w.plugged[i]->spec();
        spec.openable = true;
        w.sim->unplug(w.plugged[i]);
        w.plugged[i] = w.sim->plug(spec);
    }
    const int instruments = int(std::count_if(devices.begin(), devices.end(), [](const SimDeviceSpec& d) {
        return d.vendorId == instrumentSpec({}).vendorId;
    }));
    QTRY_COMPARE_WITH_TIMEOUT(marked(), 0, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(w.listed().size(), instruments, Timeout);
    QVERIFY(HID_Unit->UnopenedInstruments.isEmpty());
    QCOMPARE(HID_Unit->DevListBox->count(), devices.size());
    if (instruments > 0)
        QCOMPARE(answerer.seen.size(), before);
}

// The window starts at the design size scaled to the screen (the offscreen
// screen is smaller than the design screen, so it starts below the minimum);
// a resize of the user's ends at 640 x 480 at least.
void tst_MainWindow::minimumSize()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentSpec(QStringLiteral("ZENOlite"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    const QSize available = Lydrano->screen()->availableSize();
    const double factor = std::min(available.width() / 1024.0, available.height() / 768.0);
    QCOMPARE(Lydrano->size(), QSize(int(std::lround(575 * factor)), int(std::lround(509 * factor))));
    Lydrano->resize(Lydrano->size() + QSize(20, 10)); // still below the minimum
    QTRY_VERIFY_WITH_TIMEOUT(Lydrano->width() >= 640 && Lydrano->height() >= 480, Timeout);
    QCOMPARE(Lydrano->minimumSize(), QSize(640, 480));
    Lydrano->resize(300, 200);
    QVERIFY(Lydrano->width() >= 640 && Lydrano->height() >= 480);
}

// ---- closing ------------------------------------------------------------------

void tst_MainWindow::closingEndsTheProgram_data()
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
void tst_MainWindow::closingEndsTheProgram()
{
    QFETCH(bool, hidWindowShown);
    QFETCH(bool, exitButton);
    QFETCH(bool, duringRead);
    const MessagePump::VirtualTime time; // the script below runs at every pass of the pump
    auto backend = std::make_unique<SimBackend>();
    QList<std::shared_ptr<SimDevice>> devices{backend->plug(instrumentSpec(QStringLiteral("A"))),
                                              backend->plug(otherHidDevice())};
    // B, plugged last, so on top of the list and the chosen one, is an
    // instrument model that answers its first report busy for 150 polls
    // (3 s of pacing waits, on virtual time).
    const auto tormel = instrument::SimInstrument::plug(*backend, instrumentSpec(QStringLiteral("B")));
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
    const int rc = Application::runWindows([&backend] { return std::unique_ptr<hidplatform::Backend>(std::move(backend)); });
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

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
