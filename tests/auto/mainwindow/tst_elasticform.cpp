// Proportional resizing: the geometry arithmetic and the end of a resize as
// tables, then the component on a small form (derived layout without drift,
// fonts, indicators and icons, minimum size, and the return to the window's
// proportions, within the screen, once the user has ended the resize).

#include "app/ElasticForm.h"

#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using lydrano::windows::Elastic::Factors;
using lydrano::windows::PointerButtons::State;

Q_DECLARE_METATYPE(lydrano::windows::Elastic::Factors)
Q_DECLARE_METATYPE(lydrano::windows::PointerButtons::State)

class tst_ElasticForm : public QObject {
    Q_OBJECT
private slots:
    void scaledRect_data();
    void scaledRect();
    void touchingControlsStayTouching();
    void scaledPixelSize_data();
    void scaledPixelSize();
    void startClientSize_data();
    void startClientSize();
    void proportionalSize_data();
    void proportionalSize();
    void resizeEnded_data();
    void resizeEnded();
    void fitToArea_data();
    void fitToArea();
    void moveInto_data();
    void moveInto();

    void layoutDerivesFromDesignWithoutDrift();
    void fontsFollowTheSmallerFactor();
    void designFontsGoInOnceAtTheCurrentScale();
    void indicatorsAndIconsFollowTheSmallerFactor();
    void innerWidgetsOfControlsAreLeftAlone();
    void minimumSizeLimitsTheUsersResizes();
    void restoresProportionsWhenResizeEnds();
    void pauseWithButtonHeldDoesNotEndResize();
    void restoredWindowStaysOnScreen();
};

void tst_ElasticForm::scaledRect_data()
{
    QTest::addColumn<QRect>("design");
    QTest::addColumn<Factors>("factors");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("design size") << QRect(19, 129, 218, 23) << Factors{1, 1} << QRect(19, 129, 218, 23);
    // 19*1.25 = 23.75, (19+218)*1.25 = 296.25; 129*1.25 = 161.25, 152*1.25 = 190
    QTest::newRow("1.25 both ways") << QRect(19, 129, 218, 23) << Factors{1.25, 1.25} << QRect(24, 161, 272, 29);
    // 553 * 0.5 = 276.5 -> 277; 0.5 -> 1 and 457 * 0.5 = 228.5 -> 229 (halves round away from zero)
    QTest::newRow("half size") << QRect(300, 1, 253, 456) << Factors{0.5, 0.5} << QRect(150, 1, 127, 228);
    // width only: the window made wider than its height would follow
    QTest::newRow("x only") << QRect(16, 152, 265, 97) << Factors{1.2, 1.0} << QRect(19, 152, 318, 97);
    QTest::newRow("origin stays") << QRect(0, 0, 575, 36) << Factors{1.113, 0.9} << QRect(0, 0, 640, 32);
}

void tst_ElasticForm::scaledRect()
{
    QFETCH(QRect, design);
    QFETCH(Factors, factors);
    QFETCH(QRect, expected);
    QCOMPARE(lydrano::windows::Elastic::scaledRect(design, factors), expected);
}

// Two controls that touch at design size still touch at every factor: edges
// are rounded, not sizes.
void tst_ElasticForm::touchingControlsStayTouching()
{
    const QRect left(26, 384, 103, 14);
    const QRect right(129, 384, 91, 14);
    for (int i = 50; i <= 300; ++i) {
        const double f = i / 100.0 + 0.0037;
        const QRect a = lydrano::windows::Elastic::scaledRect(left, {f, f});
        const QRect b = lydrano::windows::Elastic::scaledRect(right, {f, f});
        QVERIFY2(a.x() + a.width() == b.x(), qPrintable(QString::number(f)));
    }
}

void tst_ElasticForm::scaledPixelSize_data()
{
    QTest::addColumn<int>("designPx");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("expected");
    QTest::newRow("edit font at 1.25") << 13 << 1.25 << 16;
    QTest::newRow("window font at 1.3545") << 12 << 1.3545 << 16;
    QTest::newRow("half") << 12 << 0.5 << 6;
    QTest::newRow("never below one pixel") << 1 << 0.1 << 1;
}

void tst_ElasticForm::scaledPixelSize()
{
    QFETCH(int, designPx);
    QFETCH(double, factor);
    QFETCH(int, expected);
    QCOMPARE(lydrano::windows::Elastic::scaledPixelSize(designPx, factor), expected);
}

void tst_ElasticForm::startClientSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    // design client 575 x 509, design screen 1024 x 768, minimum 640 x 480
    QTest::newRow("design screen: design size, below the minimum width") << QSize(1024, 768) << QSize(575, 509);
    QTest::newRow("1280 x 1024: width factor 1.25") << QSize(1280, 1024) << QSize(719, 636);
    QTest::newRow("full HD with task bar: height factor") << QSize(1920, 1040) << QSize(779, 689);
    QTest::newRow("wide 2560 x 1440: height factor 1.875") << QSize(2560, 1440) << QSize(1078, 954);
    QTest::newRow("800 x 600: smaller, the minimum does not apply") << QSize(800, 600) << QSize(449, 398);
}

void tst_ElasticForm::startClientSize()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(lydrano::windows::Elastic::startClientSize(lydrano::windows::Elastic::Settings{}, available), expected);
}

void tst_ElasticForm::proportionalSize_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("expected");
    const double r43 = 4.0 / 3.0;
    QTest::newRow("right edge dragged: height follows") << QSize(800, 600) << QSize(1000, 620) << r43 << QSize(1000, 750);
    QTest::newRow("bottom edge dragged: width follows") << QSize(800, 600) << QSize(810, 900) << r43 << QSize(1200, 900);
    QTest::newRow("narrower: height follows down") << QSize(800, 600) << QSize(700, 600) << r43 << QSize(700, 525);
    // width +10 %, height +16.7 %: the height is the user's aim
    QTest::newRow("corner, height changed more") << QSize(800, 600) << QSize(880, 700) << r43 << QSize(933, 700);
    QTest::newRow("already in proportion") << QSize(800, 600) << QSize(1024, 768) << r43 << QSize(1024, 768);
    // 641 / 1.1297 = 567.4 -> 567: the minimum height 480 does not bind
    QTest::newRow("design ratio, width at the minimum") << QSize(700, 620) << QSize(641, 620) << 575.0 / 509.0
                                                        << QSize(641, 567);
    // height 480 kept -> width 640 fits; a lower ratio would need more width
    QTest::newRow("height kept, raised to the minimum width") << QSize(800, 800) << QSize(800, 480) << 1.0
                                                         << QSize(640, 640);
    QTest::newRow("wide ratio below the minimum height") << QSize(1000, 500) << QSize(700, 500) << 2.0
                                                         << QSize(960, 480);
}

void tst_ElasticForm::proportionalSize()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QFETCH(double, ratio);
    QFETCH(QSize, expected);
    const QSize result = lydrano::windows::Elastic::proportionalSize(before, after, ratio, QSize(640, 480));
    QCOMPARE(result, expected);
    QVERIFY(result.width() >= 640 && result.height() >= 480);
}

void tst_ElasticForm::resizeEnded_data()
{
    QTest::addColumn<State>("pointer");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("ended");
    QTest::newRow("held, just moved") << State::Held << 0 << false;
    QTest::newRow("held still for a second") << State::Held << 1000 << false;
    QTest::newRow("held still for a minute") << State::Held << 60000 << false;
    QTest::newRow("released, last event just now") << State::Released << 10 << false;
    QTest::newRow("released, quiet for 50 ms") << State::Released << 50 << true;
    QTest::newRow("unknown, quiet for 100 ms") << State::Unknown << 100 << false;
    QTest::newRow("unknown, quiet for 249 ms") << State::Unknown << 249 << false;
    QTest::newRow("unknown, quiet for 250 ms") << State::Unknown << 250 << true;
}

void tst_ElasticForm::resizeEnded()
{
    QFETCH(State, pointer);
    QFETCH(int, quietMs);
    QFETCH(bool, ended);
    QCOMPARE(lydrano::windows::Elastic::resizeEnded(pointer, quietMs, lydrano::windows::Elastic::Settings{}), ended);
}

void tst_ElasticForm::fitToArea_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("margins");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("fits: unchanged") << QSize(800, 708) << QSize(2, 25) << QSize(1280, 1024) << QSize(800, 708);
    QTest::newRow("fits exactly with the frame") << QSize(1278, 999) << QSize(2, 25) << QSize(1280, 1024)
                                                 << QSize(1278, 999);
    // a drag to 1209 wide on a 1024-pixel screen: 1070 high would not fit
    QTest::newRow("too high: both shrink by 999/1070") << QSize(1209, 1070) << QSize(2, 25) << QSize(1280, 1024)
                                                       << QSize(1128, 999);
    QTest::newRow("too wide: both shrink by 1278/1600") << QSize(1600, 800) << QSize(2, 25) << QSize(1280, 1024)
                                                        << QSize(1278, 639);
    QTest::newRow("no frame, both too large") << QSize(1000, 885) << QSize(0, 0) << QSize(800, 600)
                                              << QSize(677, 600);
    QTest::newRow("never below the minimum") << QSize(1200, 900) << QSize(2, 25) << QSize(640, 480)
                                             << QSize(640, 480);
}

void tst_ElasticForm::fitToArea()
{
    QFETCH(QSize, client);
    QFETCH(QSize, margins);
    QFETCH(QSize, area);
    QFETCH(QSize, expected);
    const QSize fitted = lydrano::windows::Elastic::fitToArea(client, margins, area, QSize(640, 480));
    QCOMPARE(fitted, expected);
    if (area.width() > 640) { // the ratio stays within a pixel's rounding
        QVERIFY(std::abs(double(fitted.width()) / fitted.height() - double(client.width()) / client.height()) < 0.003);
        QVERIFY(fitted.width() + margins.width() <= area.width() && fitted.height() + margins.height() <= area.height());
    }
}

void tst_ElasticForm::moveInto_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("inside: stays") << QRect(100, 50, 800, 700) << screen << QPoint(100, 50);
    QTest::newRow("over the bottom: up") << QRect(100, 500, 800, 700) << screen << QPoint(100, 324);
    QTest::newRow("over the right: left") << QRect(700, 0, 800, 700) << screen << QPoint(480, 0);
    QTest::newRow("over the top left: down and right") << QRect(-30, -10, 800, 700) << screen << QPoint(0, 0);
    QTest::newRow("second screen with a top panel") << QRect(1200, 0, 800, 700) << QRect(1280, 28, 1920, 1052)
                                                    << QPoint(1280, 28);
    QTest::newRow("larger than the area: top left on the area's") << QRect(50, 50, 1400, 1100) << screen
                                                                   << QPoint(0, 0);
}

void tst_ElasticForm::moveInto()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(lydrano::windows::Elastic::moveInto(frame, area), expected);
}

namespace {

// A form of a few controls at the component's design client size 575 x 509.
struct SmallForm {
    QWidget form;
    QLabel* label;
    QLineEdit* edit;
    QWidget* panel;
    QLabel* inner; // inherits the panel's font
    QListWidget* list;
    QRadioButton* radio;
    QToolButton* tool; // with a 24 x 24 picture

    SmallForm()
    {
        form.resize(575, 509);
        QFont f = form.font();
        f.setPixelSize(12);
        form.setFont(f);
        label = new QLabel(QStringLiteral("label"), &form);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(16, 272, 121, 20);
        QFont bold = label->font();
        bold.setPixelSize(16);
        label->setFont(bold);
        panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("panel"));
        panel->setGeometry(300, 1, 253, 456);
        edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setGeometry(19, 129, 218, 23);
        QFont fixed = edit->font();
        fixed.setPixelSize(13);
        edit->setFont(fixed);
        inner = new QLabel(QStringLiteral("inner"), panel);
        inner->setObjectName(QStringLiteral("inner"));
        inner->setGeometry(26, 384, 103, 14);
        list = new QListWidget(&form);
        list->setObjectName(QStringLiteral("list"));
        list->setGeometry(16, 152, 265, 97);
        radio = new QRadioButton(QStringLiteral("Left"), panel);
        radio->setObjectName(QStringLiteral("radio"));
        radio->setGeometry(26, 418, 103, 14);
        tool = new QToolButton(&form);
        tool->setObjectName(QStringLiteral("tool"));
        tool->setGeometry(0, 2, 33, 31);
        QPixmap picture(24, 24);
        picture.fill(Qt::red);
        tool->setIcon(QIcon(picture));
        tool->setIconSize(QSize(24, 24));
    }
};

} // namespace

void tst_ElasticForm::layoutDerivesFromDesignWithoutDrift()
{
    SmallForm f;
    ElasticForm elastic(&f.form);
    const QRect editDesign(19, 129, 218, 23);
    QCOMPARE(elastic.designGeometry(f.edit), editDesign);

    // Many odd sizes, then one size twice: each layout is the design at that size.
    const QList<QSize> sizes{{641, 481}, {997, 703}, {653, 777}, {1301, 1099}, {700, 600}, {811, 599}, {700, 600}};
    for (const QSize& size : sizes) {
        f.form.resize(size);
        elastic.relayout(); // the form is hidden, so no resize event came
        const Factors factors = lydrano::windows::Elastic::factors({575, 509}, size);
        QCOMPARE(f.edit->geometry(), lydrano::windows::Elastic::scaledRect(editDesign, factors));
        QCOMPARE(f.panel->geometry(), lydrano::windows::Elastic::scaledRect({300, 1, 253, 456}, factors));
    }
    // Back at a size of factor 1 vertically: the design rows come back exactly.
    f.form.resize(575 * 2, 509);
    elastic.relayout();
    QCOMPARE(f.edit->y(), 129);
    QCOMPARE(f.edit->height(), 23);
}

void tst_ElasticForm::fontsFollowTheSmallerFactor()
{
    SmallForm f;
    ElasticForm elastic(&f.form);
    f.form.resize(1150, 763); // x 2.0, y 1.499
    elastic.relayout();
    QCOMPARE(f.edit->font().pixelSize(), 19);  // 13 * 1.499
    QCOMPARE(f.label->font().pixelSize(), 24); // 16 * 1.499
    QCOMPARE(f.form.font().pixelSize(), 18);   // 12 * 1.499
    QCOMPARE(f.inner->font().pixelSize(), 18); // inherited from the form
    QCOMPARE(elastic.designPixelSize(f.inner), 0);
    QCOMPARE(elastic.designPixelSize(f.edit), 13);
}

namespace {

// Counts the font changes a widget is told of: each makes it lay its text out anew.
struct FontChanges : QObject {
    int count = 0;
    explicit FontChanges(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::FontChange;
        return false;
    }
};

} // namespace

// Fonts given at design size once the form is scaled: each widget gets its
// font once, at the current scale, and later sizes derive from the design.
void tst_ElasticForm::designFontsGoInOnceAtTheCurrentScale()
{
    SmallForm f;
    ElasticForm elastic(&f.form);
    f.form.resize(1150, 763); // x 2.0, y 1.499
    elastic.relayout();

    FontChanges editChanges(f.edit);
    QFont fixed(QStringLiteral("monospace"));
    fixed.setPixelSize(10);
    elastic.setDesignFont(f.edit, fixed);
    QCOMPARE(editChanges.count, 1);
    QCOMPARE(f.edit->font().pixelSize(), 15); // 10 * 1.499
    QCOMPARE(f.edit->font().family(), QStringLiteral("monospace"));
    QCOMPARE(elastic.designPixelSize(f.edit), 10);

    QFont large = f.form.font();
    large.setPixelSize(20);
    elastic.setDesignFont(&f.form, large);
    QCOMPARE(f.form.font().pixelSize(), 30); // 20 * 1.499
    QCOMPARE(f.inner->font().pixelSize(), 30); // passed down
    QCOMPARE(elastic.designPixelSize(&f.form), 20);

    // A font in points is kept as it is at any size.
    QFont points = f.label->font();
    points.setPointSize(11);
    elastic.setDesignFont(f.label, points);
    QCOMPARE(elastic.designPixelSize(f.label), 0);

    f.form.resize(575, 509);
    elastic.relayout();
    QCOMPARE(f.edit->font().pixelSize(), 10);
    QCOMPARE(f.form.font().pixelSize(), 20);
    QCOMPARE(f.label->font().pointSize(), 11);
}

void tst_ElasticForm::indicatorsAndIconsFollowTheSmallerFactor()
{
    SmallForm f;
    const int designIndicator = f.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, f.radio);
    const int designHint = f.radio->sizeHint().height();
    ElasticForm elastic(&f.form);
    QCOMPARE(elastic.designIconSize(f.tool), QSize(24, 24));
    QVERIFY(!elastic.designIconSize(f.radio).isValid());
    QCOMPARE(f.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, f.radio), designIndicator);

    // Grown, an indicator keeps a pixel free above and below it in its button.
    const auto grown = [&](double factor) {
        return std::min(int(std::lround(designIndicator * factor)), std::max(designIndicator, f.radio->height() - 2));
    };
    f.form.resize(1150, 1018); // factor 2 both ways
    elastic.relayout();
    QCOMPARE(f.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, f.radio), grown(2.0));
    QCOMPARE(f.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, f.radio), grown(2.0));
    QVERIFY(grown(2.0) > designIndicator);
    QVERIFY(f.radio->sizeHint().height() >= grown(2.0));
    QVERIFY(f.radio->sizeHint().height() > designHint);
    QCOMPARE(f.tool->iconSize(), QSize(48, 48));
    QCOMPARE(f.tool->icon().pixmap(f.tool->iconSize()).size(), QSize(48, 48)); // drawn at that size, too

    f.form.resize(1150, 763); // x 2.0, y 1.499: the smaller factor
    elastic.relayout();
    QCOMPARE(f.tool->iconSize(), QSize(36, 36));
    QCOMPARE(f.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, f.radio),
             grown(763.0 / 509.0));
    // Other metrics are the base style's.
    QCOMPARE(f.radio->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.radio),
             f.list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.list));
}

void tst_ElasticForm::innerWidgetsOfControlsAreLeftAlone()
{
    SmallForm f;
    f.list->addItem(QStringLiteral("x"));
    ElasticForm elastic(&f.form);
    QWidget* viewport = f.list->viewport();
    QVERIFY(elastic.designGeometry(viewport).isNull());
    QVERIFY(!elastic.designGeometry(f.list).isNull());
}

namespace {

// The pointer as a test sets it; the component asks it while a resize goes on.
struct FakePointer {
    State state = State::Released;
    int asked = 0;
    std::function<State()> source()
    {
        return [this] {
            ++asked;
            return state;
        };
    }
};

lydrano::windows::Elastic::Settings quickSettings()
{
    lydrano::windows::Elastic::Settings settings;
    settings.pollMs = 10;
    settings.releasedQuietMs = 20;
    settings.settleMs = 50;
    return settings;
}

} // namespace

// The form starts below the minimum (as on the design screen); the minimum
// binds the user's resizes: one that ends below it ends at it.
void tst_ElasticForm::minimumSizeLimitsTheUsersResizes()
{
    SmallForm f;
    ElasticForm elastic(&f.form, quickSettings());
    FakePointer pointer;
    elastic.setPointerSource(pointer.source());
    QCOMPARE(f.form.size(), QSize(575, 509));
    QCOMPARE(f.form.minimumSize(), QSize(575, 480));
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    QCOMPARE(f.form.size(), QSize(575, 509));

    f.form.resize(300, 200);
    QTRY_VERIFY_WITH_TIMEOUT(f.form.width() >= 640 && f.form.height() >= 480, 10000);
    QCOMPARE(f.form.minimumSize(), QSize(640, 480));
    f.form.resize(300, 200);
    QVERIFY(f.form.width() >= 640 && f.form.height() >= 480);
}

void tst_ElasticForm::restoresProportionsWhenResizeEnds()
{
    SmallForm f;
    ElasticForm elastic(&f.form, quickSettings());
    f.form.resize(800, 600);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    // The ratio the window has is the design's until the start scaling sets another.
    const double ratio = elastic.ratio();
    QCOMPARE(ratio, 575.0 / 509.0);

    // A drag of the right edge in steps, as the window system reports it;
    // the pointer's state is unknown here (the offscreen platform), so the
    // timing rule ends it.
    f.form.resize(850, 600);
    f.form.resize(900, 600);
    f.form.resize(1000, 600);
    const QSize expected(1000, int(std::lround(1000 / ratio)));
    const QSize margins = f.form.frameGeometry().size() - f.form.size(); // the platform's frame
    const QSize fitted = lydrano::windows::Elastic::fitToArea(expected, margins, f.form.screen()->availableSize(), {640, 480});
    QTRY_COMPARE_WITH_TIMEOUT(f.form.size(), fitted, 10000);
    // Once there, it stays: the restore is not taken for another user resize.
    QTest::qWait(200);
    QCOMPARE(f.form.size(), fitted);
    const Factors factors = lydrano::windows::Elastic::factors({575, 509}, fitted);
    QCOMPARE(f.edit->geometry(), lydrano::windows::Elastic::scaledRect({19, 129, 218, 23}, factors));
}

// The user drags, holds the button still for far longer than the timing
// rule's 250 ms, drags on and lets go: the proportions come back only then,
// from the size the drag ended at.
void tst_ElasticForm::pauseWithButtonHeldDoesNotEndResize()
{
    SmallForm f;
    lydrano::windows::Elastic::Settings settings = quickSettings();
    ElasticForm elastic(&f.form, settings);
    FakePointer pointer;
    elastic.setPointerSource(pointer.source());
    f.form.resize(600, 531);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    const double ratio = elastic.ratio();

    pointer.state = State::Held;
    f.form.resize(650, 531);
    f.form.resize(700, 531);
    QTest::qWait(10 * settings.settleMs);
    QCOMPARE(f.form.size(), QSize(700, 531));
    QVERIFY(pointer.asked >= 3); // it kept asking through the pause
    f.form.resize(720, 531);
    QTest::qWait(2 * settings.settleMs);
    QCOMPARE(f.form.size(), QSize(720, 531));

    pointer.state = State::Released;
    QTRY_COMPARE_WITH_TIMEOUT(f.form.size(), QSize(720, int(std::lround(720 / ratio))), 10000);
}

// A restore that would run past the screen is shrunk into the available
// area, ratio kept, and moved inside it.
void tst_ElasticForm::restoredWindowStaysOnScreen()
{
    SmallForm f;
    ElasticForm elastic(&f.form, quickSettings());
    FakePointer pointer;
    elastic.setPointerSource(pointer.source());
    const QRect area = f.form.screen()->availableGeometry();
    f.form.resize(area.width() * 3 / 4, int(std::lround(area.width() * 3 / 4 / elastic.ratio())));
    f.form.move(area.topLeft() + QPoint(area.width() / 8, 0));
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));

    // Dragged to the full width: in proportion it would be taller than the area.
    const QSize dragged(area.width(), f.form.height());
    f.form.resize(dragged);
    const QSize margins = f.form.frameGeometry().size() - f.form.size(); // the platform's frame
    const QSize fitted = lydrano::windows::Elastic::fitToArea(lydrano::windows::Elastic::proportionalSize(f.form.size(), dragged, elastic.ratio(), {640, 480}),
                                            margins, area.size(), {640, 480});
    QVERIFY(fitted.height() <= area.height());
    QTRY_COMPARE_WITH_TIMEOUT(f.form.size(), fitted, 10000);
    QTRY_VERIFY(area.contains(f.form.frameGeometry()));
}

QTEST_MAIN(tst_ElasticForm)
#include "tst_elasticform.moc"
