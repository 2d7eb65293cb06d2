// Proportional resizing: the geometry arithmetic as tables, then the component
// on a small form (derived layout without drift, fonts, minimum size, and the
// return to the window's proportions after the user's resize).

#include "ElasticForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using Elastic::Factors;

Q_DECLARE_METATYPE(Elastic::Factors)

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

    void layoutDerivesFromDesignWithoutDrift();
    void fontsFollowTheSmallerFactor();
    void innerWidgetsOfControlsAreLeftAlone();
    void minimumSize();
    void restoresProportionsWhenResizeEnds();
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
    QCOMPARE(Elastic::scaledRect(design, factors), expected);
}

// Two controls that touch at design size still touch at every factor: edges
// are rounded, not sizes.
void tst_ElasticForm::touchingControlsStayTouching()
{
    const QRect left(26, 384, 103, 14);
    const QRect right(129, 384, 91, 14);
    for (int i = 50; i <= 300; ++i) {
        const double f = i / 100.0 + 0.0037;
        const QRect a = Elastic::scaledRect(left, {f, f});
        const QRect b = Elastic::scaledRect(right, {f, f});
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
    QCOMPARE(Elastic::scaledPixelSize(designPx, factor), expected);
}

void tst_ElasticForm::startClientSize_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    // design client 575 x 509, design screen 1024 x 768, minimum 640 x 480
    QTest::newRow("design screen: minimum width") << QSize(1024, 768) << QSize(640, 509);
    QTest::newRow("1280 x 1024: width factor 1.25") << QSize(1280, 1024) << QSize(719, 636);
    QTest::newRow("full HD with task bar: height factor") << QSize(1920, 1040) << QSize(779, 689);
    QTest::newRow("wide 2560 x 1440: height factor 1.875") << QSize(2560, 1440) << QSize(1078, 954);
    QTest::newRow("800 x 600: both raised to the minimum") << QSize(800, 600) << QSize(640, 480);
}

void tst_ElasticForm::startClientSize()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(Elastic::startClientSize(Elastic::Settings{}, available), expected);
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
    const QSize result = Elastic::proportionalSize(before, after, ratio, QSize(640, 480));
    QCOMPARE(result, expected);
    QVERIFY(result.width() >= 640 && result.height() >= 480);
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
        const Factors factors = Elastic::factors({575, 509}, size);
        QCOMPARE(f.edit->geometry(), Elastic::scaledRect(editDesign, factors));
        QCOMPARE(f.panel->geometry(), Elastic::scaledRect({300, 1, 253, 456}, factors));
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

void tst_ElasticForm::innerWidgetsOfControlsAreLeftAlone()
{
    SmallForm f;
    f.list->addItem(QStringLiteral("x"));
    ElasticForm elastic(&f.form);
    QWidget* viewport = f.list->viewport();
    QVERIFY(elastic.designGeometry(viewport).isNull());
    QVERIFY(!elastic.designGeometry(f.list).isNull());
}

void tst_ElasticForm::minimumSize()
{
    SmallForm f;
    ElasticForm elastic(&f.form);
    QCOMPARE(f.form.minimumSize(), QSize(640, 480));
    f.form.resize(300, 200);
    QCOMPARE(f.form.size(), QSize(640, 480));
}

void tst_ElasticForm::restoresProportionsWhenResizeEnds()
{
    SmallForm f;
    Elastic::Settings settings;
    settings.settleMs = 50;
    ElasticForm elastic(&f.form, settings);
    f.form.resize(800, 600);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    // The ratio the window has is the design's until the start scaling sets another.
    const double ratio = elastic.ratio();
    QCOMPARE(ratio, 575.0 / 509.0);

    // A drag of the right edge in steps, as the window system reports it.
    f.form.resize(850, 600);
    f.form.resize(900, 600);
    f.form.resize(1000, 600);
    const QSize expected(1000, int(std::lround(1000 / ratio)));
    QTRY_COMPARE_WITH_TIMEOUT(f.form.size(), expected, 10000);
    // Once there, it stays: the restore is not taken for another user resize.
    QTest::qWait(200);
    QCOMPARE(f.form.size(), expected);
    const Factors factors = Elastic::factors({575, 509}, expected);
    QCOMPARE(f.edit->geometry(), Elastic::scaledRect({19, 129, 218, 23}, factors));
}

QTEST_MAIN(tst_ElasticForm)
#include "tst_elasticform.moc"
