// The main window's form, made directly: the controls of the layout with
// their places and texts, fonts, colours, pictures, tab order; the minimum size.
// Both windows are created as at program start where a test needs them,
// with THID_Unit on the sim backend, and driven with mouse and keys.

#include "StartedWindows.h"

using namespace startedwindows;

class tst_WindowForm : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void formLayout_data();
    void formLayout();
    void formSettings();
    void noControlIsDrawnThroughAStyleSheet();
    void picturesAreLoadedByName();
    void minimumSize();
};

void tst_WindowForm::cleanup()
{
    QVERIFY(!Lydrano && !HID_Unit);
}

void tst_WindowForm::formLayout_data()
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
void tst_WindowForm::formLayout()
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

void tst_WindowForm::formSettings()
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
    QCOMPARE(ui->Adresse_lesen->palette().color(QPalette::Window), lydrano::windows::layoutPalette().color(QPalette::Window));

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

// A style sheet on a control makes every control below it go through Qt's
// style sheet style (slow to set up) and stops fonts from passing down. The
// group boxes have a style of their own instead.
void tst_WindowForm::noControlIsDrawnThroughAStyleSheet()
{
    TLydrano window;
    Ui::TLydrano* ui = window.controls();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(qstrcmp(w->style()->metaObject()->className(), "QStyleSheetStyle") != 0,
                 qPrintable(w->objectName()));
    }
    for (QGroupBox* box : {ui->GroupBox1, ui->GroupBox4, ui->Ausrichtung})
        QVERIFY2(qobject_cast<lydrano::windows::GroupBoxStyle*>(box->style()), qPrintable(box->objectName()));
    // Controls without a font of their own show their parent's.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Paneltext, ui->Image1, ui->ToolBar1})
        QVERIFY2(w->font() == w->parentWidget()->font(), qPrintable(w->objectName()));
}

// The pictures compiled in, by file name; a name that is not there gives a
// null pixmap.
void tst_WindowForm::picturesAreLoadedByName()
{
    QCOMPARE(lydrano::windows::Pictures::load("logo.png").size(), QSize(300, 203));
    QCOMPARE(lydrano::windows::Pictures::load("icon-64.png").size(), QSize(64, 64));
    QVERIFY(lydrano::windows::Pictures::load("no-such.png").isNull());
}

// The window starts at the design size scaled to the screen (the offscreen
// screen is smaller than the design screen, so it starts below the minimum);
// a resize of the user's ends at 640 x 480 at least.
void tst_WindowForm::minimumSize()
{
    ErrorBoxAnswerer answerer;
    Windows w({instrumentIdentity(QStringLiteral("ZENOlite"))});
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

QTEST_MAIN(tst_WindowForm)
#include "tst_windowform.moc"
