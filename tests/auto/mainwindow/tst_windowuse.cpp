// The main window as a user works it, on the sim backend with virtual
// instruments: where the keyboard focus goes when the transfer buttons are
// disabled and when the window is activated again, what keys then do; the
// instrument list keeps its one selection; closing the window while a refusal
// box or a device error box waits ends the program.

#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;
using namespace FormLydranoAdresse;

namespace {

QString letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

// A key press delivered like a real one: to the widget with the focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Lydrano;
    QTest::keyClick(target, key, modifiers);
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : u"(none)"_s;
}

} // namespace

class tst_WindowUse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void disabledButtonLeavesFocusWithWindow_data();
    void disabledButtonLeavesFocusWithWindow();
    void activationFocusesFirstTabStop_data();
    void activationFocusesFirstTabStop();
    void listKeepsOneSelection_data();
    void listKeepsOneSelection();
    void closingWithRefusalBoxOpenEndsProgram_data();
    void closingWithRefusalBoxOpenEndsProgram();
    void closingWithDeviceErrorOpenEndsProgram_data();
    void closingWithDeviceErrorOpenEndsProgram();

private:
    std::unique_ptr<WindowFixture> f;
};

void tst_WindowUse::init()
{
    f = std::make_unique<WindowFixture>();
}

void tst_WindowUse::cleanup()
{
    f.reset();
}

void tst_WindowUse::disabledButtonLeavesFocusWithWindow_data()
{
    QTest::addColumn<bool>("noFrame"); // the read gets no frame and is ended by a click on Cancel
    QTest::newRow("Cancel clicked during a read without a frame") << true;
    QTest::newRow("Cancel focused by the keyboard when the read ends") << false;
}

// Cancel holds the focus when it is disabled (by its own click, or by the end
// of the read); the focus then stays with the window, not with "empty": Space
// clears nothing and Ctrl+Alt+D opens the HID window.
void tst_WindowUse::disabledButtonLeavesFocusWithWindow()
{
    QFETCH(bool, noFrame);
    QVERIFY(f->start({u"ZENOlite K41"_s}));
    Ui::TLydrano& ui = f->ui();
    auto& model = f->instrument(0).model();
    if (noFrame) {
        // Still listed, but gone: the exchange returns without a frame.
        f->backend().setAutoReport(false);
        f->backend().unplug(f->instrument(0).devicePtr());
        f->hid().HidCtl->rescan();
        whenever([&] { return ui.ButtonAbbruch->isEnabled() && !ResponseReady; },
                 [&] { QTest::mouseClick(ui.ButtonAbbruch, Qt::LeftButton); });
    } else {
        model.faults().busyPolls = 10;
        model.faults().busyAt = 0;
        whenever([&] { return model.fetchCount() >= 2; }, [&] { ui.ButtonAbbruch->setFocus(Qt::TabFocusReason); });
    }
    QTest::mouseClick(ui.Adresse_lesen, Qt::LeftButton);
    QCOMPARE(ui.Status->text(), noFrame ? u" Error !"_s : u" OK "_s);
    QVERIFY(!ui.ButtonAbbruch->isEnabled());

    QCOMPARE(focusName(), u"TLydrano"_s);
    const QStringList before = f->edits();
    pressKey(Qt::Key_Space);
    QCOMPARE(f->edits(), before);
    pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(f->hid().isVisible());
}

void tst_WindowUse::activationFocusesFirstTabStop_data()
{
    QTest::addColumn<QString>("focusBefore"); // where the focus is before the switch
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("after a transfer") << u"transfer"_s << u"Adresse1"_s;
    QTest::newRow("after a click on the background") << u"background"_s << u"Adresse1"_s;
    QTest::newRow("an edit keeps the focus") << u"Adresse3"_s << u"Adresse3"_s;
}

// Switching to the HID window and back: with no control focused the focus
// goes to Adresse1; a control that had it gets it back.
void tst_WindowUse::activationFocusesFirstTabStop()
{
    QFETCH(QString, focusBefore);
    QFETCH(QString, focusAfter);
    QVERIFY(f->start({u"ZENOlite K41"_s}));
    Ui::TLydrano& ui = f->ui();
    QTRY_COMPARE(focusName(), u"Adresse1"_s);
    if (focusBefore == u"transfer") {
        QTest::mouseClick(ui.Adresse_schreiben, Qt::LeftButton);
        QCOMPARE(ui.Status->text(), u" OK "_s);
    } else if (focusBefore == u"background") {
        QTest::mouseClick(ui.Paneltext, Qt::LeftButton, {}, QPoint(ui.Paneltext->width() / 4, ui.Paneltext->height() * 85 / 100));
    } else {
        QTest::mouseClick(ui.Adresse3, Qt::LeftButton);
    }
    QCOMPARE(focusName(), focusBefore == u"Adresse3" ? focusBefore : u"TLydrano"_s);

    f->hid().show();
    f->hid().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f->hid());
    f->window().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f->window());
    QCOMPARE(focusName(), focusAfter);
}

void tst_WindowUse::listKeepsOneSelection_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("Ctrl+click on the selected entry") << u"ctrl-click"_s;
    QTest::newRow("Ctrl+Space on the selected entry") << u"ctrl-space"_s;
    QTest::newRow("click below the entries") << u"below"_s;
    QTest::newRow("Ctrl+click on the other entry") << u"ctrl-click-other"_s;
}

// While the list has entries, exactly one is selected and is the chosen
// instrument: a read then reaches it.
void tst_WindowUse::listKeepsOneSelection()
{
    QFETCH(QString, gesture);
    QVERIFY(f->start({u"ZENOlite A"_s, u"ZENOlite B"_s}));
    QListWidget* list = f->ui().ListBox1;
    QCOMPARE(SelectedDevice, u"ZENOlite B"_s);
    const auto rowCenter = [&](int row) { return list->visualItemRect(list->item(row)).center(); };
    QString expected = u"ZENOlite B"_s;
    if (gesture == u"ctrl-click") {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(0));
    } else if (gesture == u"ctrl-space") {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    } else if (gesture == u"below") {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 3));
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(1));
        expected = u"ZENOlite A"_s;
    }
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(), expected);
    QCOMPARE(SelectedDevice, expected);

    f->instrument(expected == u"ZENOlite A" ? 0 : 1).model().addressBlock()[0] = 'x';
    QTest::mouseClick(f->ui().Adresse_lesen, Qt::LeftButton);
    QCOMPARE(f->ui().Status->text(), u" OK "_s);
    QCOMPARE(f->edits()[0], u"x"_s);
}

void tst_WindowUse::closingWithRefusalBoxOpenEndsProgram_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Center") << u"Zentriert"_s << u"Warnung"_s;
    QTest::newRow("Right") << u"Rechtsbuendig"_s << u"Warnung"_s;
    QTest::newRow("Indented") << u"Eingerueckt"_s << u"Error"_s;
}

// The program's own event loop: the main window is closed while the first of
// two refusal boxes waits for OK. The loop ends; no box is answered in a way
// that aligns a line.
void tst_WindowUse::closingWithRefusalBoxOpenEndsProgram()
{
    QFETCH(QString, radio);
    QFETCH(QString, caption);
    QVERIFY(f->start({u"ZENOlite K41"_s}));
    f->boxes().answer = false;
    const QStringList lines{letters(24), u"ab"_s, letters(24), QString(), QString()};
    f->setEdits(lines);
    auto* button = f->window().findChild<QRadioButton*>(radio);
    QVERIFY(button);

    bool closed = false;
    whenever([&] { return !f->boxes().boxes().isEmpty(); }, [&] {
        closed = f->window().close();
    });
    QTimer guard; // the loop did not end
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    QTimer::singleShot(0, button, &QRadioButton::click); // runs the boxes' loops inside the program's
    const int rc = QApplication::exec();

    QCOMPARE(rc, 0);
    QVERIFY(closed);
    QVERIFY(CancelRequested);
    QCOMPARE(f->boxes().boxes().first().caption, caption);
    QCOMPARE(f->edits(), lines);
    QVERIFY(!f->window().isVisible());
}

void tst_WindowUse::closingWithDeviceErrorOpenEndsProgram_data()
{
    QTest::addColumn<QString>("text"); // the box open when the window is closed
    QTest::addColumn<bool>("byExit");  // the Exit button, else the close request of the window system
    for (const QString& text : {u"No connected device found!"_s, u"USB Error"_s}) {
        QTest::addRow("%s, Exit button", qPrintable(text)) << text << true;
        QTest::addRow("%s, close box", qPrintable(text)) << text << false;
    }
}

// The program's own event loop: "No connected device found!" (the instrument
// unplugged while idle) or "USB Error" (unplugged while a read waits for it)
// is open and unanswered, and the user clicks Exit or the close box of the
// title bar. The Exit click goes in through the window system, as the user's
// does. The window system hands its close request only to a window that no
// modal window blocks; so the box must block none. The loop ends. The box
// belongs to the main window, so that a click there does not hide it.
void tst_WindowUse::closingWithDeviceErrorOpenEndsProgram()
{
    QFETCH(QString, text);
    QFETCH(bool, byExit);
    QVERIFY(f->start({u"ZENOlite K41"_s}));
    f->boxes().answer = false;
    bool blocked = false;
    bool owned = false;
    f->boxes().beforeAnswer = [&](QMessageBox* box) {
        if (box->text() != text)
            return;
        blocked = QGuiApplication::modalWindow() != nullptr;
        owned = box->parentWidget() == &f->window();
        QToolButton* exit = f->ui().SpeedButtonExit;
        if (byExit)
            QTest::mouseClick(f->window().windowHandle(), Qt::LeftButton, {}, exit->mapTo(&f->window(), exit->rect().center()));
        else if (!blocked)
            f->window().close();
    };
    const bool duringRead = text == u"USB Error";
    if (duringRead) {
        f->instrument(0).model().faults().busyPolls = 300; // the read waits for its answer
        whenever([&] { return f->instrument(0).model().fetchCount() >= 2; },
                 [&] { f->backend().unplug(f->instrument(0).devicePtr()); });
    }
    QTimer guard; // the loop did not end
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    QTimer::singleShot(0, [&] {
        if (duringRead)
            f->ui().Adresse_lesen->click();
        else
            f->backend().unplug(f->instrument(0).devicePtr());
    });
    const int rc = QApplication::exec();

    QVERIFY(f->boxes().texts().contains(text));
    QCOMPARE(rc, 0);
    QVERIFY(!blocked);
    QVERIFY(owned);
    QVERIFY(CancelRequested);
    QVERIFY(!f->window().isVisible());
}

QTEST_MAIN(tst_WindowUse)
#include "tst_windowuse.moc"
