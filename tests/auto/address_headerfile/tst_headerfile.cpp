// Header files and the lines given on the command line: what is accepted
// (line ends, a missing final newline, fewer lines, a byte order mark), what
// is refused with its line and column (too long, a sixth line, characters
// outside Windows-1252, control characters, broken UTF-8), the file a read
// saves, and the file for the window's edit texts.

#include "address/HeaderFile.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks the conversions between three forms of an address header: UTF-8 file content, a list of
// texts, and five Windows-1252 byte strings. HeaderFile::parse() and HeaderLines::toBytes() lead
// to the byte strings and return a LineError instead when a rule is broken; serialize() and
// toText() lead back out. HeaderFile::fileFor() goes from texts straight to file content, or to a
// LineError. Several tests chain the two directions, so a fault in one conversion can show up in
// the test of another.
class TestHeaderFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void commandLineLines_data();
    void commandLineLines();
    void serialize();
    void roundTrip();
    void fileForTexts_data();
    void fileForTexts();
};

namespace {

// toText() gives five texts however few lines went in, so expected lists are padded to match. A
// list that already has five or more is returned unchanged.
QStringList five(QStringList lines)
{
    while (lines.size() < 5)
        lines.append(QString());
    return lines;
}

} // namespace

void TestHeaderFile::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines"); // when accepted
    QTest::addColumn<int>("line");          // 0: accepted
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");

    const QString x24 = QString(24, u'x');
    // The _ba suffix takes the literal's full length, so content with a zero byte inside is not
    // cut short.
    QTest::newRow("five lines, LF") << "Q V T GmbH\nLindenweg 27\n31608 Tannwiesen\n05555/4410-0\nwww.qvt.de\n"_ba
                                    << QStringList{"Q V T GmbH", "Lindenweg 27", "31608 Tannwiesen", "05555/4410-0", "www.qvt.de"}
                                    << 0 << 0 << "";
    QTest::newRow("CRLF") << "a\r\nb\r\nc\r\nd\r\ne\r\n"_ba << QStringList{"a", "b", "c", "d", "e"} << 0 << 0 << "";
    QTest::newRow("no final newline") << "a\nb\nc\nd\ne"_ba << QStringList{"a", "b", "c", "d", "e"} << 0 << 0 << "";
    QTest::newRow("no final newline, CRLF") << "a\r\nb"_ba << five({"a", "b"}) << 0 << 0 << "";
    // No content at all is still a valid header, with five empty lines.
    QTest::newRow("empty file") << QByteArray() << five({}) << 0 << 0 << "";
    QTest::newRow("a newline only") << "\n"_ba << five({}) << 0 << 0 << "";
    QTest::newRow("two lines, the rest empty") << "a\nb\n"_ba << five({"a", "b"}) << 0 << 0 << "";
    QTest::newRow("empty lines between") << "a\n\n\nd\n"_ba << five({"a", "", "", "d"}) << 0 << 0 << "";
    QTest::newRow("blanks kept at both ends") << "   abc  \n"_ba << five({"   abc  "}) << 0 << 0 << "";
    QTest::newRow("tab is text") << "\tabc\n"_ba << five({"\tabc"}) << 0 << 0 << "";
    QTest::newRow("umlauts and euro sign") << "Grüße €\n"_ba << five({u"Grüße €"_s}) << 0 << 0 << "";
    // The three bytes are dropped before the first line is read; otherwise they would become part
    // of its text.
    QTest::newRow("byte order mark skipped") << "\xEF\xBB\xBFGmbH\n"_ba << five({"GmbH"}) << 0 << 0 << "";
    QTest::newRow("24 characters") << (x24.toUtf8() + '\n') << five({x24}) << 0 << 0 << "";
    // 24 characters here are 48 bytes in the file. The limit applies to characters, which take one
    // byte each once converted to Windows-1252.
    QTest::newRow("24 characters, two bytes each") << QString(24, u'ü').toUtf8() << five({QString(24, u'ü')}) << 0 << 0 << "";

    // The column is that of the first character over the limit, 24 + 1 = 25.
    QTest::newRow("25 characters") << ("a\n" + x24.toUtf8() + "y\n")
                                   << QStringList{} << 2 << 25 << "25 characters, a line holds at most 24";
    QTest::newRow("sixth line") << "a\nb\nc\nd\ne\nf\n"_ba << QStringList{} << 6 << 0 << "a header has five lines";
    QTest::newRow("sixth line empty") << "a\nb\nc\nd\ne\n\n"_ba << QStringList{} << 6 << 0 << "a header has five lines";
    QTest::newRow("omega, line 4 column 3") << "a\nb\nc\nabΩd\n"_ba << QStringList{} << 4 << 3
                                            << "U+03A9 is not in the Windows-1252 code page";
    // The character is named by its full code point, not by half of its UTF-16 surrogate pair. The
    // omega behind it goes unreported, since the first bad character ends the check.
    QTest::newRow("emoji counts as one column") << "😀Ω\n"_ba << QStringList{} << 1 << 1
                                                << "U+1F600 is not in the Windows-1252 code page";
    // The omega starts at byte 5, because the two umlauts take two bytes each, but it is the third
    // character.
    QTest::newRow("after an umlaut, columns count characters") << "äöΩ\n"_ba << QStringList{} << 1 << 3
                                                                << "U+03A9 is not in the Windows-1252 code page";
    // This line breaks both rules, and both would give column 25, so only the reason shows which
    // one was applied first.
    QTest::newRow("bad character beats the length") << (x24.toUtf8() + "Ω\n") << QStringList{} << 1 << 25
                                                     << "U+03A9 is not in the Windows-1252 code page";
    // The literal is split after \xFF because d, e and f would be read as further hex digits.
    // Three good characters come before the bad byte, hence column 4.
    QTest::newRow("not UTF-8, line 2 column 4") << "ok\nabc\xFF" "def\n"_ba << QStringList{} << 2 << 4 << "not UTF-8 text";
    QTest::newRow("Latin-1 file") << "Gr\xFC\xDF" "e\n"_ba << QStringList{} << 1 << 3 << "not UTF-8 text";
    QTest::newRow("zero byte") << "a\0b\n"_ba << QStringList{} << 1 << 2 << "control character U+0000";
    // The alignment marks exist only in the bytes stored in an instrument; a header file may not
    // bring one in as text.
    QTest::newRow("centre mark as text") << "\x1E" "abc\n"_ba << QStringList{} << 1 << 1 << "control character U+001E";
    QTest::newRow("lone CR inside a line") << "ab\rc\n"_ba << QStringList{} << 1 << 3 << "control character U+000D";
    // Only the one CR directly before the LF belongs to the line end. The other stays in the text
    // as its third character and is refused there.
    QTest::newRow("CR CR LF leaves one CR") << "ab\r\r\n"_ba << QStringList{} << 1 << 3 << "control character U+000D";
}

void TestHeaderFile::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    const auto parsed = lydrano::address::HeaderFile::parse(content);
    if (line == 0) {
        // An unexpected refusal fails with its own message, which says more than the exception
        // std::get would throw.
        if (const auto* error = std::get_if<LineError>(&parsed))
            QFAIL(qPrintable(error->text()));
        QTEST(lydrano::address::HeaderLines::toText(std::get<AddrLineTexts>(parsed)), "lines");
    } else {
        const auto* error = std::get_if<LineError>(&parsed);
        // get_if gives null when the content was accepted, and QVERIFY2 returns before the pointer
        // is used below.
        QVERIFY2(error, "accepted");
        QCOMPARE(error->line, line);
        QTEST(error->column, "column");
        QTEST(error->reason, "reason");
    }
}

// The same check for lines given as arguments; the message names the line.
void TestHeaderFile::commandLineLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error"); // empty: accepted

    QTest::newRow("two lines") << QStringList{"abc", "Grüße €"} << "";
    QTest::newRow("empty list") << QStringList{} << "";
    QTest::newRow("line 3 too long") << QStringList{"a", "b", QString(25, u'c')}
                                     << "line 3, column 25: 25 characters, a line holds at most 24";
    // The euro sign is column 1 and the blank column 2. The euro passes because Windows-1252 has
    // it, at 0x80.
    QTest::newRow("line 2 outside the code page") << QStringList{"a", u"€ ≠"_s}
                                                  << "line 2, column 3: U+2260 is not in the Windows-1252 code page";
    // The message has no column, as the line itself is one too many, not a character in it.
    QTest::newRow("six lines") << QStringList{"1", "2", "3", "4", "5", "6"} << "line 6: a header has five lines";
}

void TestHeaderFile::commandLineLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    const auto bytes = lydrano::address::HeaderLines::toBytes(lines);
    if (error.isEmpty()) {
        QVERIFY(std::holds_alternative<AddrLineTexts>(bytes));
        // The texts must survive the way to Windows-1252 and back; lines that were not given come
        // back empty.
        QCOMPARE(lydrano::address::HeaderLines::toText(std::get<AddrLineTexts>(bytes)), five(lines));
    } else {
        QVERIFY(std::holds_alternative<LineError>(bytes));
        QCOMPARE(std::get<LineError>(bytes).text(), error);
    }
}

// Five lines, LF, UTF-8, whatever the lines hold.
void TestHeaderFile::serialize()
{
    // These are Windows-1252 bytes: 0xFC is ü, 0xDF is ß and 0x80 is the euro sign. In UTF-8 they
    // become C3 BC, C3 9F and E2 82 AC.
    const AddrLineTexts lines{"Gr\xFC\xDF" "e \x80", "", "  x", "", ""};
    QCOMPARE(lydrano::address::HeaderFile::serialize(lines), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n\n  x\n\n\n"_ba);
    QCOMPARE(lydrano::address::HeaderFile::serialize(AddrLineTexts{}), "\n\n\n\n\n"_ba);
}

// A file a read saves reads back to the same bytes.
void TestHeaderFile::roundTrip()
{
    // The lines sit at the edges of the rules: leading blanks, a tab, a full line whose 24
    // characters take 48 bytes in the file, and 0x80 and 0x9F, which Windows-1252 maps to
    // characters outside Latin-1.
    const AddrLineTexts lines{"       Q V T GmbH", "\tTab", std::string(24, '\xE9'), "\x80\x9F", "05555/4410-0 Fax 4410-20"};
    const auto parsed = lydrano::address::HeaderFile::parse(lydrano::address::HeaderFile::serialize(lines));
    QVERIFY(std::holds_alternative<AddrLineTexts>(parsed));
    QVERIFY(std::get<AddrLineTexts>(parsed) == lines);
}

// Edit texts into a file: what the file holds, or the line it cannot hold,
// which is refused rather than written into a file that would not open.
void TestHeaderFile::fileForTexts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("file"); // when accepted
    QTest::addColumn<QString>("error");   // empty: accepted

    QTest::newRow("five lines, blanks kept") << QStringList{"  a ", "b", "", "\td", u"€"_s} << "  a \nb\n\n\td\n\xE2\x82\xAC\n"_ba
                                             << "";
    QTest::newRow("two lines, the rest empty") << QStringList{"a", "b"} << "a\nb\n\n\n\n"_ba << "";
    QTest::newRow("line break inside a line") << QStringList{"a", "b\nc"} << QByteArray()
                                              << "line 2, column 2: control character U+000A";
    // Followed by the file's LF, this CR would look like a CRLF line end, and reading the file
    // would drop it without a word.
    QTest::newRow("carriage return") << QStringList{"a\r"} << QByteArray() << "line 1, column 2: control character U+000D";
    // Text taken from an instrument can still carry its mark. Serialized, it would give a file
    // that parse() refuses.
    QTest::newRow("mark from a read") << QStringList{"a", "b", "c", "d", "\x1F" "e"} << QByteArray()
                                      << "line 5, column 1: control character U+001F";
    QTest::newRow("25 characters") << QStringList{QString(25, u'x')} << QByteArray()
                                   << "line 1, column 25: 25 characters, a line holds at most 24";
    QTest::newRow("outside the code page") << QStringList{u"Ω"_s} << QByteArray()
                                           << "line 1, column 1: U+03A9 is not in the Windows-1252 code page";
}

void TestHeaderFile::fileForTexts()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, error);
    const auto file = lydrano::address::HeaderFile::fileFor(texts);
    if (error.isEmpty()) {
        if (const auto* refused = std::get_if<LineError>(&file))
            QFAIL(qPrintable(refused->text()));
        QTEST(std::get<QByteArray>(file), "file");
        // Comparing the bytes does not show that the file opens, so parse() has to accept it too.
        QVERIFY(std::holds_alternative<AddrLineTexts>(lydrano::address::HeaderFile::parse(std::get<QByteArray>(file))));
    } else {
        QVERIFY(std::holds_alternative<LineError>(file));
        QCOMPARE(std::get<LineError>(file).text(), error);
    }
}

// The tests call only static conversion functions and need no event loop, so no application object
// is created.
QTEST_APPLESS_MAIN(TestHeaderFile)
#include "tst_headerfile.moc"
