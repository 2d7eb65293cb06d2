// The main window as it is drawn and announced:
//  * the layout's colours (white panel, black text, white edits) also under
//    a dark desktop palette
//  * the names a screen reader announces, and the group of the radio buttons
//  * the time label: the long time format without the zone, which fits the
//    label in the common locales
//  * a full address line shows its start at every scale of the window, and
//    the radio buttons their whole indicator
//  * radio buttons drawn as they are checked, also while refusal boxes wait
//    (each click then runs inside the one before it)

#include "tests/support/WindowFixture.h"

#include "app/FormLydranoAdresse.h"
#include "app/ElasticForm.h"
#include "app/TimeText.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;
using namespace FormLydranoAdresse;

namespace {

// The grey values of a picture: the mean (mostly the ground, text covers
// little of it) and the darkest (text).
struct Tones {
    int mean = 0;
    int darkest = 256;
};

Tones tones(const QImage& image)
{
    Tones t;
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            sum += g;
            t.darkest = std::min(t.darkest, g);
        }
    }
    t.mean = int(sum / std::max(1, image.width() * image.height()));
    return t;
}

// A dark desktop theme's palette, as a platform theme hands it to the application.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42), light(220, 220, 220);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, light);
    return p;
}

class ApplicationPalette {
public:
    explicit ApplicationPalette(const QPalette& p) : saved_(QApplication::palette()) { QApplication::setPalette(p); }
    ~ApplicationPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// The part of a control where its text stands: for a radio button, right of its indicator.
QRect textArea(QWidget* control)
{
    QRect r = control->rect();
    if (qobject_cast<QRadioButton*>(control)) {
        const QStyle* s = control->style();
        r.setLeft(s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
                  s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control));
    }
    return r;
}

// What the window's backing store holds for a control (what the screen
// shows) and what painting it afresh gives.
QImage shown(QWidget* control)
{
    QWidget* window = control->window();
    const QRect r(control->mapTo(window, QPoint()), control->size());
    return window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height()).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage paintedAfresh(QWidget* control)
{
    QWidget* window = control->window();
    return window->grab(QRect(control->mapTo(window, QPoint()), control->size())).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Lays the window out at the client size given. The start sets the minimum
// size to the whole 640 x 480 on a screen wide enough for a start above it
// (about 1140 px, as Windows' screens and Wine's display are), where it would
// hold a smaller resize back; below that it is the start size.
bool layOutAt(TLydrano& window, QSize client)
{
    window.setMinimumSize(window.minimumSize().boundedTo(client));
    window.resize(client);
    window.ElasticForm1->relayout();
    return window.size() == client;
}

} // namespace

class tst_WindowLooks : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void layoutColoursUnderDarkTheme_data();
    void layoutColoursUnderDarkTheme();
    void radioButtonsDrawnAsChecked();
    void fullLineShowsItsStart_data();
    void fullLineShowsItsStart();
    void radioIndicatorsWithinTheirButtons_data() { fullLineShowsItsStart_data(); }
    void radioIndicatorsWithinTheirButtons();
    void timeFormatWithoutZone_data();
    void timeFormatWithoutZone();
    void longTimeFitsItsLabel_data();
    void longTimeFitsItsLabel();
    void accessibleNames_data();
    void accessibleNames();
};

void tst_WindowLooks::cleanup()
{
    resetUnitState();
}

void tst_WindowLooks::layoutColoursUnderDarkTheme_data()
{
    QTest::addColumn<QString>("control");
    for (const char* name : {"Status", "Text_Datum", "GroupBox4", "Ausrichtung", "Linksbuendig", "Eingerueckt",
                             "Zentriert", "Rechtsbuendig", "Adresse1", "Adresse3", "Adresse_lesen", "Button1",
                             "Button2", "ToolBar1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Under a dark desktop palette every text of the window is dark on a light
// ground: the labels and titles on the white panel, the edits and buttons.
void tst_WindowLooks::layoutColoursUnderDarkTheme()
{
    QFETCH(QString, control);
    ApplicationPalette dark(darkPalette());
    TLydrano window;
    auto* w = window.findChild<QWidget*>(control);
    QVERIFY(w);
    // A group box: the line of its title.
    QRect area = textArea(w);
    if (qobject_cast<QGroupBox*>(w))
        area.setHeight(w->fontMetrics().height());
    const QImage picture = window.grab(QRect(w->mapTo(&window, area.topLeft()), area.size())).toImage();
    const Tones t = tones(picture);
    QVERIFY2(t.mean >= 180, qPrintable(u"mean %1"_s.arg(t.mean)));
    QVERIFY2(t.darkest <= 60, qPrintable(u"darkest %1"_s.arg(t.darkest)));
}

// Center, then Right, then Indented, each clicked while the boxes of the one
// before still wait: each click runs inside the last, and each unchecks the
// one before. All the while each radio button shows the state it has.
void tst_WindowLooks::radioButtonsDrawnAsChecked()
{
    WindowFixture f;
    QVERIFY(f.start({u"ZENOlite K41"_s}));
    f.boxes().answer = false;
    Ui::TLydrano& ui = f.ui();
    const QList<QRadioButton*> radios{ui.Linksbuendig, ui.Eingerueckt, ui.Zentriert, ui.Rechtsbuendig};
    QStringList mismatches;
    // The repaints asked for come through the event loop; where the window
    // system delivers the box's activation and the focus change as messages
    // of their own (Windows), each of them asks for more, later. A state that
    // is never repainted never shows, however long the wait.
    const auto compare = [&](const QString& moment) {
        const auto stale = [&] {
            QStringList out;
            for (QRadioButton* r : radios) {
                if (shown(r) != paintedAfresh(r))
                    out << moment + u": "_s + r->objectName() + (r->isChecked() ? u" (checked)"_s : u""_s);
            }
            return out;
        };
        QCoreApplication::sendPostedEvents(); // the repaints asked for
        QCoreApplication::processEvents();
        (void)QTest::qWaitFor([&] { return stale().isEmpty(); }, 2000);
        mismatches << stale();
    };
    const auto click = [](QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, r->height() / 2)); };
    const auto boxesShown = [&f](int n) { return [&f, n] { return f.boxes().boxes().size() >= n; }; };
    whenever(boxesShown(1), [&] {
        compare(u"Center's box"_s);
        whenever(boxesShown(2), [&] {
            compare(u"Right's box"_s);
            whenever(boxesShown(3), [&] {
                compare(u"Indented's box"_s);
                f.boxes().answer = true;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                        box->buttons().first()->click();
                }
            });
            click(ui.Eingerueckt);
        });
        click(ui.Rechtsbuendig);
    });
    click(ui.Zentriert);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr && f.boxes().boxes().size() >= 5);
    QVERIFY(ui.Eingerueckt->isChecked() && !ui.Zentriert->isChecked() && !ui.Rechtsbuendig->isChecked());
    compare(u"after the boxes"_s);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u"; "_s)));
}

void tst_WindowLooks::fullLineShowsItsStart_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("design size") << QSize(575, 509);
    QTest::newRow("half, as on a screen of half the design") << QSize(288, 255);
    QTest::newRow("0.62, as at scale 2 on 1280 x 1024") << QSize(359, 318);
    QTest::newRow("minimum") << QSize(640, 480);
    QTest::newRow("640 x 567, the minimum width at the ratio") << QSize(640, 567);
    QTest::newRow("1.25") << QSize(719, 636);
}

// Adresse3's 25 start characters are drawn the same with the cursor at the
// start and at the end: the edit does not scroll, its first character shows.
void tst_WindowLooks::fullLineShowsItsStart()
{
    QFETCH(QSize, client);
    TLydrano window;
    QVERIFY(layOutAt(window, client));
    QLineEdit* edit = window.controls()->Adresse3;
    QCOMPARE(edit->text().size(), 25);
    edit->setCursorPosition(0);
    const QImage atStart = edit->grab().toImage();
    edit->setCursorPosition(int(edit->text().size()));
    QCOMPARE(edit->grab().toImage(), atStart);
}

// A grown radio indicator leaves a pixel free above and below it within its
// button (the style draws the circle's edge a pixel past the indicator's
// size: at 14 px in a 15 px button the bottom was cut off); at the base
// style's own size it stays as the style has it.
void tst_WindowLooks::radioIndicatorsWithinTheirButtons()
{
    QFETCH(QSize, client);
    TLydrano window;
    QVERIFY(layOutAt(window, client));
    Ui::TLydrano* ui = window.controls();
    const int base = QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight);
    for (QRadioButton* r : {ui->Linksbuendig, ui->Eingerueckt, ui->Zentriert, ui->Rechtsbuendig}) {
        const int side = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, r);
        QCOMPARE(r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r), side);
        QVERIFY2(side <= std::max(base, r->height() - 2),
                 qPrintable(u"%1: indicator %2 px in %3"_s.arg(r->objectName()).arg(side).arg(r->height())));
    }
}

void tst_WindowLooks::timeFormatWithoutZone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zone last") << u"HH:mm:ss t"_s << u"HH:mm:ss"_s;
    QTest::newRow("12-hour, zone last") << u"h:mm:ss AP t"_s << u"h:mm:ss AP"_s;
    QTest::newRow("zone first") << u"t HH:mm:ss"_s << u"HH:mm:ss"_s;
    QTest::newRow("zone first, no blank") << u"tAPh:mm:ss"_s << u"APh:mm:ss"_s;
    QTest::newRow("zone in brackets") << u"H:mm:ss (t)"_s << u"H:mm:ss"_s;
    QTest::newRow("zone after a comma") << u"HH:mm:ss, t"_s << u"HH:mm:ss"_s;
    QTest::newRow("long zone name") << u"HH:mm:ss tttt"_s << u"HH:mm:ss"_s;
    QTest::newRow("quoted t stays") << u"H 'h' mm 'et' ss t"_s << u"H 'h' mm 'et' ss"_s;
    QTest::newRow("no zone") << u"HH:mm:ss"_s << u"HH:mm:ss"_s;
    QTest::newRow("zone in the middle") << u"HH:mm t ss"_s << u"HH:mm ss"_s;
}

void tst_WindowLooks::timeFormatWithoutZone()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(lydrano::windows::TimeText::withoutZone(format), expected);
}

void tst_WindowLooks::longTimeFitsItsLabel_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "nl_NL", "pt_BR", "pl_PL",
                             "cs_CZ", "da_DK", "sv_SE", "fi_FI", "tr_TR", "ru_RU", "el_GR", "ja_JP", "zh_CN",
                             "ko_KR"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The widest long time of the day (every hour, minutes in steps) fits the
// date label of the window at design size, and carries no zone. (The label
// is 13 px wider than the 81 of the first layout, to the left, where it
// stands over the logo's white corner: Korean takes 87 px.)
void tst_WindowLooks::longTimeFitsItsLabel()
{
    QFETCH(QString, locale);
    const QLocale l(locale);
    TLydrano window;
    QVERIFY(layOutAt(window, window.ElasticForm1->settings().designClient));
    QLabel* label = window.controls()->Text_Datum;
    QCOMPARE(label->width(), 94);
    const QFontMetrics metrics(label->font());
    QString widest;
    for (int h = 0; h < 24; ++h) {
        for (int m = 0; m < 60; m += 11) {
            const QString text = lydrano::windows::TimeText::longTime(l, QTime(h, m, 58));
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                widest = text;
        }
    }
    QVERIFY2(!l.timeFormat(QLocale::LongFormat).isEmpty(), qPrintable(locale));
    QVERIFY2(!lydrano::windows::TimeText::withoutZone(l.timeFormat(QLocale::LongFormat)).contains(u't'), qPrintable(widest));
    QVERIFY2(metrics.horizontalAdvance(widest) <= label->contentsRect().width(),
             qPrintable(u"%1: %2 px"_s.arg(widest).arg(metrics.horizontalAdvance(widest))));
}

void tst_WindowLooks::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group"); // the name of the grouping it is announced in
    for (int i = 1; i <= 5; ++i)
        QTest::addRow("Adresse%d", i) << u"Adresse%1"_s.arg(i) << u"Line %1"_s.arg(i) << u"Address Printout"_s;
    QTest::newRow("Linksbuendig") << u"Linksbuendig"_s << u"Left"_s << u"Alignment"_s;
    QTest::newRow("Eingerueckt") << u"Eingerueckt"_s << u"Indented"_s << u"Alignment"_s;
    QTest::newRow("Zentriert") << u"Zentriert"_s << u"Center"_s << u"Alignment"_s;
    QTest::newRow("Rechtsbuendig") << u"Rechtsbuendig"_s << u"Right"_s << u"Alignment"_s;
    QTest::newRow("ListBox1") << u"ListBox1"_s << u"Instruments"_s << QString();
    QTest::newRow("SpeedButtonExit") << u"SpeedButtonExit"_s << u"Exit"_s << QString();
    QTest::newRow("Adresse_lesen") << u"Adresse_lesen"_s << u"Device => PC"_s << u"Address Printout"_s;
}

// What the accessibility interface (the one AT-SPI reads) gives: each
// control's name, and the labelled grouping around it.
void tst_WindowLooks::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, group);
    TLydrano window;
    auto* w = window.findChild<QWidget*>(control);
    QVERIFY(w);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QString grouping;
    for (QAccessibleInterface* up = iface->parent(); up && grouping.isEmpty(); up = up->parent()) {
        if (up->role() == QAccessible::Grouping)
            grouping = up->text(QAccessible::Name);
    }
    QCOMPARE(grouping, group);
}

QTEST_MAIN(tst_WindowLooks)
#include "tst_windowlooks.moc"
