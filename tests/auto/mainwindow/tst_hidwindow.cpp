// Ctrl+Alt+D from the main window: where it shows the HID window and where
// not, the HID window complete right after the start, raised when shown already.
// Both windows are created as at program start where a test needs them,
// with THID_Unit on the sim backend, and driven with mouse and keys.

#include "StartedWindows.h"

using namespace startedwindows;

class tst_HidWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void ctrlAltD_data();
    void ctrlAltD();
    void hidWindowRightAfterStart();
    void ctrlAltDRaisesShownHidWindow();
};

void tst_HidWindow::cleanup()
{
    QVERIFY(!Lydrano && !HID_Unit);
}

enum class Focus { Edit, List, Window };
Q_DECLARE_METATYPE(Focus)

void tst_HidWindow::ctrlAltD_data()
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

void tst_HidWindow::ctrlAltD()
{
    QFETCH(Focus, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::Key, key);
    QFETCH(bool, shown);
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite"))});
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
void tst_HidWindow::hidWindowRightAfterStart()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite")), otherHidDevice()});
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

void tst_HidWindow::ctrlAltDRaisesShownHidWindow()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite"))});
    QTRY_VERIFY_WITH_TIMEOUT(w.started(), Timeout);
    HID_Unit->show();
    Lydrano->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Lydrano);
    w.clickBackground();
    Windows::pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE(QApplication::activeWindow(), HID_Unit);
}

QTEST_MAIN(tst_HidWindow)
#include "tst_hidwindow.moc"
