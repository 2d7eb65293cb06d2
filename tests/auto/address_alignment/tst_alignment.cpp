// Alignment of the five lines: one table of single lines per alignment, the
// refusals with their line numbers and texts, and sequences of alignments.

#include "address/Alignment.h"
#include "address/DefaultLines.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using lydrano::address::Alignment::Kind;
using namespace std::string_literals;

// These declarations let the alignment kind, byte strings and sets of five lines be used as
// columns of the data tables.
Q_DECLARE_METATYPE(lydrano::address::Alignment::Kind)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(lydrano::address::Alignment::Lines)

namespace QTest {
// Prints byte strings in escaped form, so that a failure message shows tabs and bytes such as A0.
// The length is passed along, so a zero byte does not end the output. QTest frees the returned
// buffer.
template <> char* toString(const std::string& s) { return QTest::toPrettyCString(s.data(), qsizetype(s.size())); }
} // namespace QTest

namespace {

std::string blanks(int n) { return std::string(size_t(n), ' '); }
// Text without blanks, in which neighbouring characters differ, so that a lost or shifted letter
// shows. After 'z' it starts again at 'a', so letters(30) ends in "abcd".
std::string letters(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char('a' + i % 26));
    return s;
}

// The same text in all five lines, for cases where the line's position must not matter.
lydrano::address::Alignment::Lines fiveOf(const std::string& line) { return {line, line, line, line, line}; }

// Runs an alignment as the window does: take, then align unless refused.
lydrano::address::Alignment::Lines alignAll(Kind kind, const lydrano::address::Alignment::Lines& texts)
{
    // One refused line stops the whole alignment: all five texts come back unchanged, including
    // those that would have fitted.
    if (!lydrano::address::Alignment::refusedLines(kind, texts).empty())
        return texts;
    // takeLines makes the fixed-length line set, cutting to 24 characters, and alignLines works on
    // that set. The refusal check has to come first, on the uncut texts, since a 30-character line
    // would look like 24 afterwards.
    const AddrLineSet out = lydrano::address::Alignment::alignLines(kind, lydrano::address::Alignment::takeLines(texts));
    lydrano::address::Alignment::Lines lines;
    for (int i = 0; i < AddrLineCount; ++i)
        lines[i] = out[i].str();
    return lines;
}

} // namespace

// Goes from the parts to the whole: stripping blanks, aligning one line, refusing and cutting five
// lines, then alignments in a row through alignAll. Line numbers in the refusal results count from
// 1, while the arrays count from 0.
class tst_Alignment : public QObject {
    Q_OBJECT
private slots:
    void stripLeadingBlanks_data();
    void stripLeadingBlanks();
    void alignLine_data();
    void alignLine();
    void refusedLines_data();
    void refusedLines();
    void refusalTexts();
    void takeLinesCutsTo24();
    void sequences();
    void defaultLines();
};

void tst_Alignment::stripLeadingBlanks_data()
{
    QTest::addColumn<std::string>("in");
    QTest::addColumn<std::string>("out");
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("blanks only") << blanks(5) << std::string();
    QTest::newRow("inner and trailing stay") << std::string("  a b  ") << std::string("a b  ");
    // Only the character 0x20 is stripped. A tab at the start therefore protects the blank behind
    // it, and in the next row the blank goes and the tab stays.
    QTest::newRow("tab is text") << std::string("\t abc") << std::string("\t abc");
    QTest::newRow("blank after tab stays") << std::string(" \tx") << std::string("\tx");
    // A0 is a single byte here, the no-break space of Latin-1, and must not be treated as a blank.
    QTest::newRow("no-break space A0 is text") << std::string("\xA0x") << std::string("\xA0x");
}

void tst_Alignment::stripLeadingBlanks()
{
    QFETCH(std::string, in);
    QFETCH(std::string, out);
    QCOMPARE(lydrano::address::Alignment::StripLeadingBlanks(in), out);
}

void tst_Alignment::alignLine_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<std::string>("in");
    QTest::addColumn<std::string>("out");

    QTest::newRow("left: blanks both sides") << Kind::Left << "   abc   "s << "abc   "s;
    QTest::newRow("left: tab kept") << Kind::Left << "\tabc"s << "\tabc"s;

    // Leading blanks are removed before the one blank is added, so this row and the next give the
    // same result, and indenting twice does not move the text further.
    QTest::newRow("indented: abc") << Kind::Indented << "abc"s << " abc"s;
    QTest::newRow("indented: three blanks abc") << Kind::Indented << "   abc"s << " abc"s;
    QTest::newRow("indented: empty") << Kind::Indented << ""s << " "s;
    // The longest line that can be indented: 23 letters and the blank make 24.
    QTest::newRow("indented: 23 letters") << Kind::Indented << letters(23) << " " + letters(23);
    QTest::newRow("indented: tab") << Kind::Indented << "\tx"s << " \tx"s;

    // The blanks in front are half of what is free in 24 characters, rounded down: "abc" leaves
    // 21, so 10 blanks are added. Nothing is added behind the text.
    QTest::newRow("center: abc") << Kind::Center << "abc"s << blanks(10) + "abc";
    // A trailing blank belongs to the text: 4 characters leave 20 free, again 10 blanks in front.
    QTest::newRow("center: abc trailing blank") << Kind::Center << "abc "s << blanks(10) + "abc ";
    QTest::newRow("center: empty") << Kind::Center << ""s << blanks(12);
    QTest::newRow("center: 22") << Kind::Center << letters(22) << " " + letters(22);
    // With 23 letters one place is free, and half of it rounds down to 0, so the line stays as it
    // is.
    QTest::newRow("center: 23") << Kind::Center << letters(23) << letters(23);
    QTest::newRow("center: leading blanks removed first") << Kind::Center << "     ab"s << blanks(11) + "ab";

    // Fills up to exactly 24 characters in front: 24 - 3 = 21 blanks.
    QTest::newRow("right: abc") << Kind::Right << "abc"s << blanks(21) + "abc";
    QTest::newRow("right: empty") << Kind::Right << ""s << blanks(24);
    QTest::newRow("right: 23") << Kind::Right << letters(23) << " " + letters(23);
    // The leading blank is removed and the trailing one kept, so "x " counts as 2 characters and
    // gets 22 blanks.
    QTest::newRow("right: trailing blank counts") << Kind::Right << " x "s << blanks(22) + "x ";
}

void tst_Alignment::alignLine()
{
    QFETCH(Kind, kind);
    QFETCH(std::string, in);
    QFETCH(std::string, out);
    QCOMPARE(lydrano::address::Alignment::alignLine(kind, in), out);
}

void tst_Alignment::refusedLines_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<lydrano::address::Alignment::Lines>("texts");
    QTest::addColumn<QList<int>>("refused");

    // Lengths 23, 24, 0, 30 and 24. The last has only 21 letters but is refused as well, because
    // the length is taken before leading blanks are removed.
    const lydrano::address::Alignment::Lines mixed{letters(23), letters(24), "", letters(30), blanks(3) + letters(21)};
    const lydrano::address::Alignment::Lines start{"       Q V T GmbH", "      Lindenweg 27", "31608 Tannwiesen, Germany",
                                 "+49 5555/4410-0 ", std::string(MakerWebMail)};
    lydrano::address::Alignment::Lines qvt;
    for (int i = 0; i < AddrLineCount; ++i)
        qvt[i] = DefaultAddressLines[i];

    // Indented, Center and Right share the limit of 23 characters, so the same four sets of texts
    // must give the same line numbers for each.
    for (Kind k : {Kind::Indented, Kind::Center, Kind::Right}) {
        const char* name = k == Kind::Indented ? "indented" : k == Kind::Center ? "center" : "right";
        QTest::addRow("%s: 23 / 24 / empty / 30 / 24 with leading blanks", name) << k << mixed << QList<int>{2, 4, 5};
        QTest::addRow("%s: start texts (line 3 has 25)", name) << k << start << QList<int>{3, 5};
        QTest::addRow("%s: default lines", name) << k << qvt << QList<int>{3, 4, 5};
        QTest::addRow("%s: all short", name) << k << fiveOf(letters(23)) << QList<int>{};
    }
    // Left can only shorten a line, so even 40 characters are accepted; the cut to 24 happens in
    // takeLines.
    QTest::newRow("left never refuses") << Kind::Left << fiveOf(letters(40)) << QList<int>{};
}

void tst_Alignment::refusedLines()
{
    QFETCH(Kind, kind);
    QFETCH(lydrano::address::Alignment::Lines, texts);
    QFETCH(QList<int>, refused);
    const std::vector<int> got = lydrano::address::Alignment::refusedLines(kind, texts);
    // Converted to the column's QList type so that QCOMPARE compares like with like and can print
    // both lists.
    QCOMPARE(QList<int>(got.begin(), got.end()), refused);
}

void tst_Alignment::refusalTexts()
{
    // The three kinds differ in text, caption and the warning flag: Indented reports an error,
    // Center and Right a warning. refusal gets the kind and the line number but not the line, so
    // the "24 Zeichen" in the text is fixed wording and also appears for longer lines.
    const lydrano::address::Alignment::Refusal indented = lydrano::address::Alignment::refusal(Kind::Indented, 3);
    QCOMPARE(indented.text, u"Zeile 3 zu lang !"_s);
    QCOMPARE(indented.caption, u"Error"_s);
    QVERIFY(!indented.warning);

    const lydrano::address::Alignment::Refusal center = lydrano::address::Alignment::refusal(Kind::Center, 1);
    QCOMPARE(center.text, u"Die Adresszeile 1 hat 24 Zeichen!\r\n\r\nZentriert sind nur 23 erlaubt!"_s);
    QCOMPARE(center.caption, u"Warnung"_s);
    QVERIFY(center.warning);

    const lydrano::address::Alignment::Refusal right = lydrano::address::Alignment::refusal(Kind::Right, 5);
    QCOMPARE(right.text, u"Die Adresszeile 5 hat 24 Zeichen!\r\n\r\nRechtsb\u00FCndig sind nur 23 erlaubt!"_s);
    QCOMPARE(right.caption, u"Warnung"_s);
    QVERIFY(right.warning);
}

// "Left" of the 25-character start text of line 3 loses the last letter.
void tst_Alignment::takeLinesCutsTo24()
{
    lydrano::address::Alignment::Lines texts{"", "", "31608 Tannwiesen, Germany", "", ""};
    QCOMPARE(alignAll(Kind::Left, texts)[2], "31608 Tannwiesen, German"s);
    // The cut is already made by takeLines, before any alignment runs.
    QCOMPARE(lydrano::address::Alignment::takeLines(texts)[2].length(), 24);
}

void tst_Alignment::sequences()
{
    // Chosen to meet the edges: a short line, an empty one, one with blanks on both sides, and the
    // lengths 22 and 23. None is over the limit, so the first alignment of each sequence is
    // accepted.
    const lydrano::address::Alignment::Lines texts{"abc", "", " x y ", letters(22), letters(23)};

    // Center is idempotent: its lines have at most 23 characters.
    const lydrano::address::Alignment::Lines centred = alignAll(Kind::Center, texts);
    QCOMPARE(alignAll(Kind::Center, centred), centred);

    // Right makes every line 24 long; then every alignment but Left refuses
    // every line, and Left shortens them again.
    const lydrano::address::Alignment::Lines right = alignAll(Kind::Right, texts);
    for (const std::string& line : right)
        QCOMPARE(line.size(), size_t(24));
    // The padding counts as length: "abc" is now 21 blanks and 3 letters, and is refused like a
    // full line.
    for (Kind k : {Kind::Indented, Kind::Center, Kind::Right})
        QCOMPARE(lydrano::address::Alignment::refusedLines(k, right).size(), size_t(5));
    // Stripping the padding brings back the texts, but not the leading blank of " x y ", which the
    // first alignment removed; its trailing blank survives both.
    const lydrano::address::Alignment::Lines left = alignAll(Kind::Left, right);
    QCOMPARE(left[0], "abc"s);
    QCOMPARE(left[1], ""s);
    QCOMPARE(left[2], "x y "s);
    QVERIFY(lydrano::address::Alignment::refusedLines(Kind::Center, left).empty());

    // Indented of a 23-character line makes it 24, and then it is refused.
    const lydrano::address::Alignment::Lines indented = alignAll(Kind::Indented, texts);
    QCOMPARE(indented[4].size(), size_t(24));
    QCOMPARE(lydrano::address::Alignment::refusedLines(Kind::Indented, indented), std::vector<int>{5});
}

void tst_Alignment::defaultLines()
{
    QCOMPARE(DefaultAddressLines[0], "       Q V T GmbH");
    QCOMPARE(DefaultAddressLines[1], "      Lindenweg 27");
    QCOMPARE(DefaultAddressLines[2], "31608 Tannwiesen-Un'feld");
    QCOMPARE(DefaultAddressLines[3], "05555/4410-0 Fax 4410-20");
    // Together with the length of 24 below, this pins the last default line, whose full text is
    // not spelled out here.
    QVERIFY(DefaultAddressLines[4].find(" / ") != std::string_view::npos);
    QCOMPARE(DefaultAddressLines[4].size(), size_t(24));
}

QTEST_APPLESS_MAIN(tst_Alignment)
#include "tst_alignment.moc"
