// The formatting buttons through the real main window: the alignments with
// their refusal boxes (found and answered), the radio buttons' states after a
// refusal, "empty" and "QVT", and the typing limit of the edits.

#include "tests/support/WindowFixture.h"

#include "common/Ansi1252.h"
#include "address/DefaultLines.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;
using namespace FormLydranoAdresse;

namespace {

QString blanks(int n) { return QString(n, u' '); }
QString letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

QString centerBox(int line)
{
    return u"Die Adresszeile %1 hat 24 Zeichen!\r\n\r\nZentriert sind nur 23 erlaubt!"_s.arg(line);
}
QString rightBox(int line)
{
    return u"Die Adresszeile %1 hat 24 Zeichen!\r\n\r\nRechtsb\u00FCndig sind nur 23 erlaubt!"_s.arg(line);
}
QString indentBox(int line) { return u"Zeile %1 zu lang !"_s.arg(line); }

// A user's click on the radio button's indicator (the middle of a wide radio
// button lies outside the area a click checks it in).
void clickRadio(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Types text the way a keyboard does, one key event a character (keyClicks
// takes ASCII only).
void type(QLineEdit* edit, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

QStringList defaultLines()
{
    QStringList out;
    for (std::string_view line : DefaultAddressLines)
        out << lydrano::common::Ansi1252::toUnicode(line);
    return out;
}

} // namespace

class tst_Formatting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void alignments_data();
    void alignments();
    void refusalBoxes_data();
    void refusalBoxes();
    void refusalKeepsOrTakesLines();
    void radioButtonsRunOnTheChangeToChecked();
    void refusedCenterCanBeClickedAgain();
    void refusedIndentedStaysChecked();
    void windowUsableWhileBoxIsOpen();
    void refusalJudgesEachLineWhenItComes_data();
    void refusalJudgesEachLineWhenItComes();
    void emptyAndQvt();
    void typingLimit();

private:
    QRadioButton* radio(const QString& name);
    std::unique_ptr<WindowFixture> f;
};

void tst_Formatting::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY(f->start({u"Tormel7 K41"_s}));
}

void tst_Formatting::cleanup()
{
    f.reset();
}

QRadioButton* tst_Formatting::radio(const QString& name)
{
    if (name == u"Left")
        return f->ui().Linksbuendig;
    if (name == u"Indented")
        return f->ui().Eingerueckt;
    if (name == u"Center")
        return f->ui().Zentriert;
    return f->ui().Rechtsbuendig;
}

void tst_Formatting::alignments_data()
{
    QTest::addColumn<QStringList>("before"); // empty: the window's start texts
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("after"); // empty: unchanged
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("checkedAfter");

    const QStringList mixed{u"abc"_s, QString(), letters(22), letters(23), u"abc "_s};
    QTest::newRow("center: abc, empty, 22, 23, trailing blank")
        << mixed << u"Center"_s
        << QStringList{blanks(10) + u"abc"_s, blanks(12), u" "_s + letters(22), letters(23), blanks(10) + u"abc "_s}
        << QStringList{} << true;
    QTest::newRow("right: abc, empty, 22, 23, trailing blank")
        << mixed << u"Right"_s
        << QStringList{blanks(21) + u"abc"_s, blanks(24), u"  "_s + letters(22), u" "_s + letters(23),
                       blanks(20) + u"abc "_s}
        << QStringList{} << true;
    QTest::newRow("indented: abc, blanks abc, empty, tab")
        << QStringList{u"abc"_s, u"   abc"_s, QString(), u"\tx"_s, letters(23)} << u"Indented"_s
        << QStringList{u" abc"_s, u" abc"_s, u" "_s, u" \tx"_s, u" "_s + letters(23)} << QStringList{} << true;
    QTest::newRow("left: blanks both sides, tab kept")
        << QStringList{u"   abc   "_s, u"\tabc"_s, blanks(4), u"x"_s, QString()} << u"Left"_s
        << QStringList{u"abc   "_s, u"\tabc"_s, QString(), u"x"_s, QString()} << QStringList{} << true;
    QTest::newRow("umlauts count one each")
        << QStringList{u"M\u00FCller"_s, u"\u00C4\u00D6\u00DC\u00DF"_s, QString(), QString(), QString()}
        << u"Right"_s
        << QStringList{blanks(18) + u"M\u00FCller"_s, blanks(20) + u"\u00C4\u00D6\u00DC\u00DF"_s, blanks(24),
                       blanks(24), blanks(24)}
        << QStringList{} << true;

    // The start texts: line 3 has 25 characters, line 5 has 24.
    QTest::newRow("start texts: left cuts line 3 to 24")
        << QStringList{} << u"Left"_s
        << QStringList{u"Q V T GmbH"_s, u"Lindenweg 27"_s, u"31608 Tannwiesen, German"_s, u"+49 5555/4410-0 "_s,
                       u"www.qvt.de / info@qvt.de"_s}
        << QStringList{} << true;
    QTest::newRow("start texts: indented refuses 3 and 5")
        << QStringList{} << u"Indented"_s << QStringList{} << QStringList{indentBox(3), indentBox(5)} << true;
    QTest::newRow("start texts: center refuses 3 and 5")
        << QStringList{} << u"Center"_s << QStringList{} << QStringList{centerBox(3), centerBox(5)} << false;
    QTest::newRow("start texts: right refuses 3 and 5")
        << QStringList{} << u"Right"_s << QStringList{} << QStringList{rightBox(3), rightBox(5)} << false;

    const QStringList leading24{blanks(3) + letters(21), u"ok"_s, letters(30), QString(), letters(24)};
    QTest::newRow("center: 24 with leading blanks, 30 and 24 refused")
        << leading24 << u"Center"_s << QStringList{} << QStringList{centerBox(1), centerBox(3), centerBox(5)} << false;
    QTest::newRow("indented: the same lines refused")
        << leading24 << u"Indented"_s << QStringList{} << QStringList{indentBox(1), indentBox(3), indentBox(5)} << true;
    QTest::newRow("right of default lines: 3, 4, 5 refused")
        << defaultLines() << u"Right"_s << QStringList{} << QStringList{rightBox(3), rightBox(4), rightBox(5)}
        << false;
}

void tst_Formatting::alignments()
{
    QFETCH(QStringList, before);
    QFETCH(QString, button);
    QFETCH(QStringList, after);
    QFETCH(QStringList, boxes);
    QFETCH(bool, checkedAfter);

    if (before.isEmpty()) {
        before = f->edits();
        QCOMPARE(before[2], u"31608 Tannwiesen, Germany"_s);
        QCOMPARE(before[4].size(), 24);
    } else {
        f->setEdits(before);
    }
    if (after.isEmpty())
        after = before;
    clickRadio(radio(button));
    QCOMPARE(f->edits(), after);
    QCOMPARE(f->boxes().texts(), boxes);
    QCOMPARE(radio(button)->isChecked(), checkedAfter);
}

void tst_Formatting::refusalBoxes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::newRow("indented") << u"Indented"_s << u"Error"_s << int(QMessageBox::Critical);
    QTest::newRow("center") << u"Center"_s << u"Warnung"_s << int(QMessageBox::Warning);
    QTest::newRow("right") << u"Right"_s << u"Warnung"_s << int(QMessageBox::Warning);
}

// Plain boxes without an owner: no parent, not modal, one button "OK".
void tst_Formatting::refusalBoxes()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    f->setEdits({letters(24), QString(), QString(), QString(), QString()});
    radio(button)->click();
    QCOMPARE(f->boxes().boxes().size(), 1);
    const BoxAnswerer::Box& box = f->boxes().boxes().first();
    QCOMPARE(box.caption, caption);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, QStringList{u"OK"_s});
    QVERIFY(!box.hasParent);
    QCOMPARE(box.modality, Qt::NonModal);
}

// Indented takes the lines before it refuses; Center refuses before it takes.
void tst_Formatting::refusalKeepsOrTakesLines()
{
    AddrLines = {};
    f->setEdits({u"abc"_s, QString(), u"31608 Tannwiesen, Germany"_s, QString(), QString()});
    f->ui().Zentriert->click();
    QCOMPARE(AddrLines[0].str(), std::string());
    f->ui().Eingerueckt->click();
    QCOMPARE(AddrLines[0].str(), std::string("abc"));
    QCOMPARE(AddrLines[2].str(), std::string("31608 Tannwiesen, German"));
    QCOMPARE(f->edits()[2], u"31608 Tannwiesen, Germany"_s);
}

void tst_Formatting::radioButtonsRunOnTheChangeToChecked()
{
    Ui::TLydrano& ui = f->ui();
    f->setEdits({u"abc"_s, QString(), QString(), QString(), QString()});
    clickRadio(ui.Zentriert);
    QCOMPARE(f->edits()[0], blanks(10) + u"abc"_s);

    // Clicking the checked button again runs nothing.
    ui.Adresse1->setText(u"xyz"_s);
    clickRadio(ui.Zentriert);
    QCOMPARE(f->edits()[0], u"xyz"_s);

    // Left, then Center again, centres again; the exclusion unchecks Center.
    clickRadio(ui.Linksbuendig);
    QVERIFY(!ui.Zentriert->isChecked());
    clickRadio(ui.Zentriert);
    QCOMPARE(f->edits()[0], blanks(10) + u"xyz"_s);

    // Checking from code runs the operation, unchecking from code does not.
    ui.Rechtsbuendig->setChecked(true);
    QCOMPARE(f->edits()[0], blanks(21) + u"xyz"_s);
    QVERIFY(!ui.Zentriert->isChecked());
    ui.Adresse1->setText(u"   q"_s);
    ui.Rechtsbuendig->setAutoExclusive(false);
    ui.Rechtsbuendig->setChecked(false);
    ui.Rechtsbuendig->setAutoExclusive(true);
    QCOMPARE(f->edits()[0], u"   q"_s);

    // The keyboard: arrow keys move the check within the group.
    ui.Linksbuendig->setChecked(true);
    QCOMPARE(f->edits()[0], u"q"_s);
    ui.Linksbuendig->setFocus();
    ui.Adresse1->setText(u"q"_s);
    QTest::keyClick(ui.Linksbuendig, Qt::Key_Right);
    const bool someOtherChecked = ui.Eingerueckt->isChecked() || ui.Zentriert->isChecked() || ui.Rechtsbuendig->isChecked();
    QVERIFY(someOtherChecked);
    QVERIFY(f->edits()[0] != u"q"_s);
    QVERIFY(f->boxes().boxes().isEmpty());
}

// After a refusal Center is unchecked again, so the next click runs again.
void tst_Formatting::refusedCenterCanBeClickedAgain()
{
    Ui::TLydrano& ui = f->ui();
    ui.Linksbuendig->setChecked(true);
    f->setEdits({letters(24), u"ab"_s, QString(), QString(), QString()});
    clickRadio(ui.Zentriert);
    QCOMPARE(f->boxes().texts(), QStringList{centerBox(1)});
    QVERIFY(!ui.Zentriert->isChecked());
    QVERIFY(!ui.Linksbuendig->isChecked()); // the click moved the check away from Left
    clickRadio(ui.Zentriert);
    QCOMPARE(f->boxes().texts(), (QStringList{centerBox(1), centerBox(1)}));

    ui.Adresse1->setText(letters(23));
    clickRadio(ui.Zentriert);
    QCOMPARE(f->boxes().boxes().size(), 2);
    QCOMPARE(f->edits()[1], blanks(11) + u"ab"_s);
    QVERIFY(ui.Zentriert->isChecked());
}

void tst_Formatting::refusedIndentedStaysChecked()
{
    Ui::TLydrano& ui = f->ui();
    f->setEdits({letters(23), QString(), QString(), QString(), QString()});
    clickRadio(ui.Eingerueckt);
    QCOMPARE(f->edits()[0], u" "_s + letters(23));
    QVERIFY(f->boxes().boxes().isEmpty());

    // Now line 1 has 24: Indented can only run again after another alignment,
    // and then it refuses, staying checked.
    clickRadio(ui.Eingerueckt);
    QVERIFY(f->boxes().boxes().isEmpty());
    clickRadio(ui.Rechtsbuendig);
    QCOMPARE(f->boxes().texts(), QStringList{rightBox(1)});
    clickRadio(ui.Eingerueckt);
    QCOMPARE(f->boxes().texts(), (QStringList{rightBox(1), indentBox(1)}));
    QVERIFY(ui.Eingerueckt->isChecked());
    QCOMPARE(f->edits()[0], u" "_s + letters(23));
}

// While a refusal box waits, the window's handlers run: "Left" clicked with
// the first of three boxes open aligns at once; the boxes still come one by
// one and Right is unchecked at the end.
void tst_Formatting::windowUsableWhileBoxIsOpen()
{
    Ui::TLydrano& ui = f->ui();
    f->setEdits(defaultLines());
    QStringList seenWhileOpen;
    bool wasVisible = false;
    f->boxes().beforeAnswer = [&](QMessageBox* box) {
        if (f->boxes().boxes().size() != 1)
            return;
        clickRadio(ui.Linksbuendig);
        seenWhileOpen = f->edits();
        wasVisible = box->isVisible();
    };
    clickRadio(ui.Rechtsbuendig);
    QCOMPARE(f->boxes().texts(), (QStringList{rightBox(3), rightBox(4), rightBox(5)}));
    QVERIFY(wasVisible);
    QCOMPARE(seenWhileOpen[0], u"Q V T GmbH"_s);
    QCOMPARE(seenWhileOpen[1], u"Lindenweg 27"_s);
    QCOMPARE(f->edits(), seenWhileOpen); // Right aligned nothing afterwards
    QVERIFY(ui.Linksbuendig->isChecked());
    QVERIFY(!ui.Rechtsbuendig->isChecked());
}

void tst_Formatting::refusalJudgesEachLineWhenItComes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("firstBox");
    QTest::addColumn<QString>("meanwhile"); // what the user does while the first box is open
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("center, empty clicked") << u"Center"_s << centerBox(3) << u"empty"_s << QStringList{centerBox(3)};
    QTest::newRow("right, empty clicked") << u"Right"_s << rightBox(3) << u"empty"_s << QStringList{rightBox(3)};
    QTest::newRow("center, line 4 shortened") << u"Center"_s << centerBox(3) << u"line 4"_s
                                              << QStringList{centerBox(3), centerBox(5)};
    QTest::newRow("right, line 2 lengthened") << u"Right"_s << rightBox(3) << u"line 2"_s
                                              << QStringList{rightBox(3), rightBox(4), rightBox(5)};
}

// After "QVT" lines 3, 4 and 5 are too long. While the box for line 3 is
// open the user changes the lines; each later line is judged by what its
// edit holds when its turn comes, and nothing is aligned.
void tst_Formatting::refusalJudgesEachLineWhenItComes()
{
    QFETCH(QString, button);
    QFETCH(QString, firstBox);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, boxes);
    Ui::TLydrano& ui = f->ui();
    QTest::mouseClick(ui.Button2, Qt::LeftButton);
    QStringList expected = defaultLines();
    f->boxes().beforeAnswer = [&](QMessageBox* box) {
        if (box->text() != firstBox || f->boxes().boxes().size() != 1)
            return;
        if (meanwhile == u"empty") {
            QTest::mouseClick(ui.Button1, Qt::LeftButton);
            expected = QStringList{QString(), QString(), QString(), QString(), QString()};
        } else if (meanwhile == u"line 4") {
            ui.Adresse4->setText(u"short"_s);
            expected[3] = u"short"_s;
        } else {
            ui.Adresse2->setText(letters(24)); // an earlier line: its turn is over
            expected[1] = letters(24);
        }
    };
    clickRadio(radio(button));
    QCOMPARE(f->boxes().texts(), boxes);
    QCOMPARE(f->edits(), expected);
    QVERIFY(!radio(button)->isChecked());
}

void tst_Formatting::emptyAndQvt()
{
    Ui::TLydrano& ui = f->ui();
    f->setEdits({u"abc"_s, QString(), QString(), QString(), QString()});
    ui.Zentriert->click();
    const AddrLineSet centred = AddrLines;
    QTest::mouseClick(ui.Button2, Qt::LeftButton);
    QCOMPARE(f->edits(), defaultLines());
    QCOMPARE(f->edits()[0], u"       Q V T GmbH"_s);
    QCOMPARE(f->edits()[3], u"05555/4410-0 Fax 4410-20"_s);
    QVERIFY(ui.Zentriert->isChecked());
    QVERIFY(AddrLines == centred);

    QTest::mouseClick(ui.Button1, Qt::LeftButton);
    QCOMPARE(f->edits(), (QStringList{QString(), QString(), QString(), QString(), QString()}));
    QVERIFY(ui.Zentriert->isChecked());
    QVERIFY(AddrLines == centred);
    QVERIFY(f->boxes().boxes().isEmpty());
}

// Typing stops at 24 characters; a longer text set by the program can still
// be edited and shortened; characters outside Windows-1252 cannot be typed.
void tst_Formatting::typingLimit()
{
    Ui::TLydrano& ui = f->ui();
    ui.Adresse1->clear();
    QTest::keyClicks(ui.Adresse1, letters(30));
    QCOMPARE(ui.Adresse1->text(), letters(24));

    ui.Adresse3->setText(u"31608 Tannwiesen, Germany"_s);
    ui.Adresse3->setFocus();
    ui.Adresse3->end(false);
    QTest::keyClicks(ui.Adresse3, u"!"_s);
    QCOMPARE(ui.Adresse3->text().size(), 25);
    QTest::keyClick(ui.Adresse3, Qt::Key_Backspace);
    QCOMPARE(ui.Adresse3->text(), u"31608 Tannwiesen, German"_s);
    QTest::keyClicks(ui.Adresse3, u"yz"_s);
    QCOMPARE(ui.Adresse3->text(), u"31608 Tannwiesen, Germany"_s.left(24));

    ui.Adresse2->clear();
    type(ui.Adresse2, u"\u00E4\u00F6\u00FC\u00DF \u20AC"_s);
    QCOMPARE(ui.Adresse2->text(), u"\u00E4\u00F6\u00FC\u00DF \u20AC"_s);
    type(ui.Adresse2, u"\u03A9\u0142"_s);
    QCOMPARE(ui.Adresse2->text(), u"\u00E4\u00F6\u00FC\u00DF \u20AC"_s);

    // Replacing a selection of a full line keeps it at 24.
    ui.Adresse1->selectAll();
    QTest::keyClicks(ui.Adresse1, u"new"_s);
    QCOMPARE(ui.Adresse1->text(), u"new"_s);
}

QTEST_MAIN(tst_Formatting)
#include "tst_formatting.moc"
