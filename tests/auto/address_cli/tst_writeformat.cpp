// The bytes a write sends for each --align and instrument: the window's
// alignment, then its packing with marks only for "ZENOlite" names and only
// for center and right; and the refusals, which name the line and the rule.

#include "tools/lydrano-address/WriteFormat.h"

#include <QTest>

using lydrano::address_tool::WritePayload;

using namespace Qt::Literals::StringLiterals;
using lydrano::address::Alignment::Kind;

// Runs WriteFormat's two steps on tables of lines. align() either returns the adjusted lines or
// the list of lines it refuses, and payload() then packs accepted lines, with the same alignment
// and the instrument's name, into the bytes to send. The name goes to payload() only, so the
// length limits cannot depend on the instrument. Qt Test pairs each test with its table by the
// _data suffix; the anonymous helpers convert between byte lists and the types under test.
class TestWriteFormat : public QObject {
    Q_OBJECT
private slots:
    void payload_data();
    void payload();
    void refused_data();
    void refused();
};

namespace {

// Slots beyond the given lines stay empty, so a row may list fewer than five. There is no bounds
// check: a row with more lines than AddrLineTexts has entries would write outside it.
AddrLineTexts bytes(const QList<QByteArray>& lines)
{
    AddrLineTexts out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out[size_t(i)] = lines[i].toStdString();
    return out;
}

// The five slots up to their first zero byte.
QList<QByteArray> slotTexts(const WritePayload& payload)
{
    QList<QByteArray> out;
    for (int n = 0; n < AddrLineCount; ++n) {
        // Slots lie SlotSize bytes apart whatever their text length. qstrnlen is capped at the
        // same size, so a slot with no zero byte cannot run on into the next one.
        const char* slot = reinterpret_cast<const char*>(payload.data()) + n * lydrano::address::AddressBlock::SlotSize;
        out.append(QByteArray(slot, qstrnlen(slot, lydrano::address::AddressBlock::SlotSize)));
    }
    return out;
}

} // namespace

void TestWriteFormat::payload_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("align"); // -1: none
    // The rows pass plain string literals here; Qt Test turns a const char* into a QString, which
    // is why this column is a QString. Values must be streamed in the order the columns are added.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QByteArray>>("sent");

    // "  de  " tells the modes apart: it has blanks at both ends, and the empty third line shows
    // what each mode does with nothing to align.
    const QList<QByteArray> abc{"abc", "  de  ", "", "f", "g"};
    const QByteArray b10(10, ' '), b11(11, ' '), b21(21, ' '), b22(22, ' ');
    QTest::newRow("as given: trailing blanks go, leading stay")
        << abc << -1 << "Tormel7" << QList<QByteArray>{"abc", "  de", "", "f", "g"};
    QTest::newRow("as given, ZENOlite: no marks") << abc << -1 << "ZENOlite K41" << QList<QByteArray>{"abc", "  de", "", "f", "g"};
    QTest::newRow("left") << abc << int(Kind::Left) << "ZENOlite K41" << QList<QByteArray>{"abc", "de", "", "f", "g"};
    // Existing leading blanks are replaced, not added to: "  de  " becomes " de", with one blank.
    // The empty line gets none.
    QTest::newRow("indented") << abc << int(Kind::Indented) << "ZENOlite K41"
                              << QList<QByteArray>{" abc", " de", "", " f", " g"};
    // The blanks fit (23 - length) / 2 rounded down: 20 / 2 = 10 for "abc", 21 / 2 = 10 for "de",
    // 22 / 2 = 11 for "f". The length is taken after the blanks at both ends are gone.
    QTest::newRow("center, Tormel7: blanks")
        << abc << int(Kind::Center) << "Tormel7 (Serial=A0042)"
        << QList<QByteArray>{b10 + "abc", b10 + "de", "", b11 + "f", b11 + "g"};
    QTest::newRow("right, Tormel7: blanks")
        << abc << int(Kind::Right) << "Tormel7" << QList<QByteArray>{b21 + "abc", QByteArray(20, ' ') + "de", "", b22 + " f", b22 + " g"};
    // The mark takes the place of the padding blanks. The literals are split after \x1E because a,
    // b, c, d, e and f are hex digits and would otherwise be read as part of the escape.
    QTest::newRow("center, ZENOlite: the mark on every line, the empty one too")
        << abc << int(Kind::Center) << "ZENOlite K41 (Serial=0815)"
        << QList<QByteArray>{"\x1E" "abc", "\x1E" "de", "\x1E", "\x1E" "f", "\x1E" "g"};
    QTest::newRow("right, ZENOlite") << abc << int(Kind::Right) << "ZENOlite"
                                     << QList<QByteArray>{"\x1F" "abc", "\x1F" "de", "\x1F", "\x1F" "f", "\x1F" "g"};
    QTest::newRow("center, zenolite in small letters: blanks")
        << abc << int(Kind::Center) << "zenolite" << QList<QByteArray>{b10 + "abc", b10 + "de", "", b11 + "f", b11 + "g"};
    // The mark plus 23 characters makes 24, a full line, which is why center and right accept one
    // character less than left.
    QTest::newRow("center of 23 characters, ZENOlite: mark and 23")
        << QList<QByteArray>{QByteArray(23, 'x')} << int(Kind::Center) << "ZENOlite"
        << QList<QByteArray>{"\x1E" + QByteArray(23, 'x'), "\x1E", "\x1E", "\x1E", "\x1E"};
    QTest::newRow("left keeps 24 characters") << QList<QByteArray>{QByteArray(24, 'x')} << int(Kind::Left) << "Tormel7"
                                              << QList<QByteArray>{QByteArray(24, 'x'), "", "", "", ""};
    QTest::newRow("empty lines, center, Tormel7: nothing but zeros")
        << QList<QByteArray>{} << int(Kind::Center) << "Tormel7" << QList<QByteArray>{"", "", "", "", ""};
}

void TestWriteFormat::payload()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, align);
    QFETCH(QString, name);
    // Any negative value means no alignment, which is a default-constructed Align and differs from
    // Kind::Left: it keeps leading blanks.
    const lydrano::address_tool::WriteFormat::Align kind = align < 0 ? lydrano::address_tool::WriteFormat::Align{} : lydrano::address_tool::WriteFormat::Align{Kind(align)};
    const auto aligned = lydrano::address_tool::WriteFormat::align(bytes(lines), kind);
    // QVERIFY leaves the test on failure, so the std::get below cannot throw on a refusal.
    QVERIFY(std::holds_alternative<AddrLineTexts>(aligned));
    const WritePayload p = lydrano::address_tool::WriteFormat::payload(std::get<AddrLineTexts>(aligned), kind, name);
    QTEST(slotTexts(p), "sent");
    // slotTexts() stops at a slot's first zero and cannot see stray bytes behind it, so the byte
    // after each slot's full text capacity is checked separately.
    for (int n = 0; n < AddrLineCount; ++n)
        QCOMPARE(p[size_t(n * lydrano::address::AddressBlock::SlotSize + AddrLineCapacity)], 0);
    QCOMPARE(p.back(), 0);
}

void TestWriteFormat::refused_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("align");
    QTest::addColumn<QStringList>("errors");

    const QByteArray x24(24, 'x');
    const QList<QByteArray> qvt{"       Q V T GmbH", "      Lindenweg 27", "31608 Tannwiesen-Un'feld",
                                "05555/4410-0 Fax 4410-20", "www.qvt.de / info@qvt.de"};
    QTest::newRow("center, lines 3 to 5 of the default address")
        << qvt << int(Kind::Center)
        << QStringList{"line 3: 24 characters, --align center allows at most 23",
                       "line 4: 24 characters, --align center allows at most 23",
                       "line 5: 24 characters, --align center allows at most 23"};
    QTest::newRow("right, line 2") << QList<QByteArray>{"a", x24} << int(Kind::Right)
                                   << QStringList{"line 2: 24 characters, --align right allows at most 23"};
    // The limit is checked on the line as given: 2 + 22 = 24 is refused, although one blank and
    // the 22 characters would make only 23.
    QTest::newRow("indented, leading blanks count")
        << QList<QByteArray>{"  " + QByteArray(22, 'x')} << int(Kind::Indented)
        << QStringList{"line 1: 24 characters, --align indented allows at most 23"};
}

void TestWriteFormat::refused()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, align);
    const auto aligned = lydrano::address_tool::WriteFormat::align(bytes(lines), Kind(align));
    QVERIFY(std::holds_alternative<std::vector<LineError>>(aligned));
    QStringList texts;
    // Comparing the whole list checks the number and order of the errors as well as their wording.
    for (const LineError& e : std::get<std::vector<LineError>>(aligned))
        texts.append(e.text());
    QTEST(texts, "errors");
}

QTEST_APPLESS_MAIN(TestWriteFormat)
#include "tst_writeformat.moc"
