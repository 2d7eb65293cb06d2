// The address block: the lines a write sends (trimming, marks), their bytes,
// and the decoding of a read answer (zero bytes, the 25th byte, marks, and
// answers shorter than the block).

#include "address/AddressBlock.h"

#include <algorithm>
#include <QTest>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::string_literals;
using lydrano::address::AddressBlock::Lines;
using lydrano::address::AddressBlock::Mark;

// These declarations let sets of five lines and marks be used as columns of the data tables.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(lydrano::address::AddressBlock::Mark)

namespace QTest {
// Escaped output makes the mark bytes 1E and 1F visible in failure messages. This specialization
// has to stand before the one for Lines, which uses it.
template <> char* toString(const std::string& s) { return QTest::toPrettyCString(s.data(), qsizetype(s.size())); }
// A '|' closes each line, so that empty lines and trailing blanks can be told apart in the
// message.
template <> char* toString(const Lines& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + '|';
    return toString(all);
}
} // namespace QTest

namespace {

// Letters in sequence, so that a result shows exactly where a line was cut: letters(24) ends in
// 'X', letters(23) in 'W'.
std::string letters(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(char('A' + i % 26));
    return s;
}

// Turns the fixed-length lines into plain strings, which the data tables hold and QCOMPARE can
// print.
Lines strs(const AddrLineSet& set)
{
    Lines out;
    for (int i = 0; i < AddrLineCount; ++i)
        out[i] = set[i].str();
    return out;
}

// A data frame as the instrument answers: command, N words, payload, checksum.
std::vector<uint8_t> frame(uint16_t command, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f(4 + payload.size());
    f[0] = uint8_t(command >> 8);
    f[1] = uint8_t(command);
    // The length is given in 16-bit words, high byte first, so the payload must have an even
    // number of bytes: 126 bytes give 63 words, sent as 00 3F.
    f[2] = uint8_t(payload.size() / 2 >> 8);
    f[3] = uint8_t(payload.size() / 2);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    // The checksum is the sum of all bytes before it, header included, appended high byte first.
    // Without payload it is 01 + 20 = 21 hex, so the frame ends in 00 21.
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(uint8_t(sum >> 8));
    f.push_back(uint8_t(sum));
    f.resize(1025, 0); // as RecvBuf holds it
    return f;
}

// A full read answer (63 words) with these 25-byte slotTexts.
std::vector<uint8_t> answer(const std::array<std::string, 5>& slotTexts)
{
    // Five slots of 25 bytes take 125; one more byte fills the last word.
    std::vector<uint8_t> payload(126, 0);
    // The text is copied from the start of its slot without a length check. 25 characters also
    // fill the slot's last byte, and longer ones would run into the next slot.
    for (int n = 0; n < 5; ++n)
        std::copy(slotTexts[n].begin(), slotTexts[n].end(), payload.begin() + 25 * n);
    return frame(0x0120, payload);
}

} // namespace

// Follows the block in both directions. writeMark and writeLines prepare the lines and encode lays
// them out in 126 bytes; decode, storedLines and blockLines take them apart again. decode removes
// the marks and reports them as flags, while the other two keep them in the text. roundTrip joins
// both directions.
class tst_AddressBlock : public QObject {
    Q_OBJECT
private slots:
    void writeMark_data();
    void writeMark();
    void writeLines_data();
    void writeLines();
    void encodeLayout();
    void encodeEmpty();
    void decode_data();
    void decode();
    void decodeShortAnswer_data();
    void decodeShortAnswer();
    void storedLines_data();
    void storedLines();
    void roundTrip();
};

void tst_AddressBlock::writeMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("center");
    QTest::addColumn<Mark>("mark");
    QTest::newRow("ZENOlite right") << u"ZENOlite K41"_s << true << false << Mark::Right;
    QTest::newRow("ZENOlite center") << u"ZENOlite K41"_s << false << true << Mark::Center;
    QTest::newRow("ZENOlite neither") << u"ZENOlite K41"_s << false << false << Mark::None;
    // The name is searched for "ZENOlite" anywhere, with upper and lower case distinguished.
    // Without it there is no mark, whatever the alignment flags say.
    QTest::newRow("substring inside name") << u"USB-ZENOlite2"_s << true << false << Mark::Right;
    QTest::newRow("other case is another name") << u"Zenolite K41"_s << true << false << Mark::None;
    QTest::newRow("Tormel7 right") << u"Tormel7 K41"_s << true << false << Mark::None;
    QTest::newRow("empty name center") << QString() << false << true << Mark::None;
}

void tst_AddressBlock::writeMark()
{
    QFETCH(QString, name);
    QFETCH(bool, right);
    QFETCH(bool, center);
    QFETCH(Mark, mark);
    QCOMPARE(lydrano::address::AddressBlock::writeMark(name, right, center), mark);
}

void tst_AddressBlock::writeLines_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<Lines>("texts");
    QTest::addColumn<Lines>("sent");

    // Covers blanks at both ends, trailing control characters, an empty line, and two lines of 25
    // characters. The last one begins with a blank, which takes one of the 24 places when no mark
    // is used.
    const Lines texts{"  abc  ", "tab\t\r\n", "", "31608 Tannwiesen, Germany", " " + letters(24)};
    QTest::newRow("no mark: leading kept, trailing 00-20 gone, cut to 24")
        << Mark::None << texts
        << Lines{"  abc", "tab", "", "31608 Tannwiesen, German", " " + letters(23)};
    // The mark takes one of the 24 places, so 23 characters of text remain and "Germany" is cut to
    // "Germa". The literals are split after "\x1F" because a following 'a', 'b' or 'c' would be
    // read as another hex digit of the escape.
    QTest::newRow("right: mark, both ends trimmed, 24 in all")
        << Mark::Right << texts
        << Lines{"\x1F" "abc", "\x1F" "tab", "\x1F", "\x1F" "31608 Tannwiesen, Germa", "\x1F" + letters(23)};
    // With a mark, control characters are trimmed in front as well: "\t x\t" becomes "x". An empty
    // line still sends its mark.
    QTest::newRow("center: every line marked, empty ones too")
        << Mark::Center << Lines{"", "", "\t x\t", "", ""}
        << Lines{"\x1E", "\x1E", "\x1E" "x", "\x1E", "\x1E"};
    // The counterpart without a mark keeps all 24 letters, as the next row shows.
    QTest::newRow("24 non-blank with a mark keeps 23")
        << Mark::Right << Lines{letters(24), "", "", "", ""}
        << Lines{"\x1F" + letters(23), "\x1F", "\x1F", "\x1F", "\x1F"};
    QTest::newRow("trailing blanks beyond 24 do not count")
        << Mark::None << Lines{letters(24) + "     ", "", "", "", ""}
        << Lines{letters(24), "", "", "", ""};
    QTest::newRow("inner blanks stay")
        << Mark::Center << Lines{"  a  b  ", "", "", "", ""}
        << Lines{"\x1E" "a  b", "\x1E", "\x1E", "\x1E", "\x1E"};
}

void tst_AddressBlock::writeLines()
{
    QFETCH(Mark, mark);
    QFETCH(Lines, texts);
    QFETCH(Lines, sent);
    QCOMPARE(strs(lydrano::address::AddressBlock::writeLines(texts, mark)), sent);
}

// "abc" in slot 1, 24 letters in slot 5: characters from the slot start,
// zero after them, byte 24 of every slot and payload byte 125 zero.
void tst_AddressBlock::encodeLayout()
{
    // The lines are set directly instead of through writeLines, so this checks the layout alone.
    // Slots 2 and 4 stay unset and must come out as zeros.
    AddrLineSet lines;
    lines[0] = "abc";
    lines[2] = "\x1E" "x";
    lines[4] = letters(24);
    const auto out = lydrano::address::AddressBlock::encode(lines);
    std::array<uint8_t, 126> want{};
    want[0] = 'a', want[1] = 'b', want[2] = 'c';
    want[50] = 0x1E, want[51] = 'x';
    for (int j = 0; j < 24; ++j)
        want[100 + j] = uint8_t('A' + j);
    QCOMPARE(out, want);
}

void tst_AddressBlock::encodeEmpty()
{
    // Without a mark, empty lines leave no trace in the block; with one, each slot would begin
    // with the mark byte.
    const auto out = lydrano::address::AddressBlock::encode(lydrano::address::AddressBlock::writeLines(Lines{}, Mark::None));
    QCOMPARE(out, (std::array<uint8_t, 126>{}));
}

void tst_AddressBlock::decode_data()
{
    QTest::addColumn<std::vector<uint8_t>>("copy");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("center");
    QTest::addColumn<bool>("right");

    QTest::newRow("letters then zero bytes")
        << answer({"abc", "", "Stra\xDF" "e 1", "", ""}) << Lines{"abc", "", "Stra\xDF" "e 1", "", ""} << false << false;
    QTest::newRow("all zero") << answer({}) << Lines{} << false << false;
    // A line never takes more than 24 bytes, so the 'Z' in the slot's last byte is dropped and
    // does not run into the next line.
    QTest::newRow("24 bytes and a non-zero 25th")
        << answer({letters(24) + "Z", letters(24) + "Z", "", "", ""}) << Lines{letters(24), letters(24), "", "", ""}
        << false << false;
    // The s suffix keeps the zero byte and what follows it in the string; a plain literal
    // converted to std::string would stop at "ab" and test nothing.
    QTest::newRow("zero inside the line ends it") << answer({"ab\0cd"s, "", "", "", ""}) << Lines{"ab", "", "", "", ""}
                                                  << false << false;
    QTest::newRow("center mark on line 1")
        << answer({"\x1E" "abc", "\x1E" "x", "\x1E", "", ""}) << Lines{"abc", "x", "", "", ""} << true << false;
    QTest::newRow("right mark on line 1")
        << answer({"\x1F" "abc", "\x1F", "\x1F" "y", "", ""}) << Lines{"abc", "", "y", "", ""} << false << true;
    QTest::newRow("marks on other lines only")
        << answer({"abc", "\x1E" "x", "\x1F" "y", "", ""}) << Lines{"abc", "x", "y", "", ""} << false << false;
    // 1E is looked for first, then 1F in what is left, so this order removes both and sets both
    // flags.
    QTest::newRow("1E then 1F: both removed, both run")
        << answer({"\x1E\x1F" "abc", "\x1E\x1F" "d", "", "", ""}) << Lines{"abc", "d", "", "", ""} << true << true;
    // The first character is 1F, so the test for 1E fails; then 1F is removed. The 1E behind it is
    // not tested again and stays in the text.
    QTest::newRow("1F then 1E: the 1E stays as a character")
        << answer({"\x1F\x1E" "abc", "", "", "", ""}) << Lines{"\x1E" "abc", "", "", "", ""} << false << true;
    // Mark and letters fill all 25 bytes. The line is cut to 24 bytes before the mark is removed,
    // which leaves 23 letters.
    QTest::newRow("mark and 24 letters: 23 after the mark")
        << answer({"\x1F" + letters(24), "", "", "", ""}) << Lines{letters(23), "", "", "", ""} << false << true;
    QTest::newRow("only one mark of a kind is removed")
        << answer({"\x1E\x1E" "a", "", "", "", ""}) << Lines{"\x1E" "a", "", "", "", ""} << true << false;
}

void tst_AddressBlock::decode()
{
    QFETCH(std::vector<uint8_t>, copy);
    QFETCH(Lines, lines);
    QFETCH(bool, center);
    QFETCH(bool, right);
    const lydrano::address::AddressBlock::Decoded d = lydrano::address::AddressBlock::decode(copy);
    QCOMPARE(d.lines, lines);
    QCOMPARE(d.center, center);
    QCOMPARE(d.right, right);
}

// A valid answer shorter than the block: its checksum bytes, and what an
// earlier frame left behind them, are not characters.
void tst_AddressBlock::decodeShortAnswer_data()
{
    QTest::addColumn<std::vector<uint8_t>>("copy");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("no payload: 01 20 00 00 00 21") << frame(0x0120, {}) << Lines{};
    QTest::newRow("one word 'ab': checksum not shown") << frame(0x0120, {'a', 'b'}) << Lines{"ab", "", "", "", ""};
    // 40 bytes fill slot 1 with 25, of which 24 are shown, and leave 15 for slot 2.
    std::vector<uint8_t> p(40, 'x');
    QTest::newRow("20 words: slot 2 cut after 15") << frame(0x0120, p) << Lines{letters(0) + std::string(24, 'x'),
                                                                                 std::string(15, 'x'), "", "", ""};
    std::vector<uint8_t> stale = frame(0x0120, {'a', 'b'});
    // Byte 8 is the first after header (4), payload (2) and checksum (2); byte 129 is where the
    // five slots of a full block would end. If the length were ignored, 'q' would show up in the
    // lines.
    std::fill(stale.begin() + 8, stale.begin() + 129, uint8_t('q')); // left over from before
    QTest::newRow("stale bytes after the frame") << stale << Lines{"ab", "", "", "", ""};
    // The header declares 63 words, but two payload bytes follow. Reading must stop at the end of
    // the copy as well as at the declared length.
    QTest::newRow("copy shorter than the block") << std::vector<uint8_t>{0x01, 0x20, 0x00, 0x3F, 'h', 'i'}
                                                 << Lines{"hi", "", "", "", ""};
}

void tst_AddressBlock::decodeShortAnswer()
{
    QFETCH(std::vector<uint8_t>, copy);
    QFETCH(Lines, lines);
    QCOMPARE(lydrano::address::AddressBlock::decode(copy).lines, lines);
}

// The lines as stored, marks kept: of a read answer (frame bytes 4 on, cut
// at its declared payload) and of a block from its first byte (a write
// payload). Comparing the two is how a read-back is checked against a write.
void tst_AddressBlock::storedLines_data()
{
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::addColumn<bool>("isFrame");
    QTest::addColumn<Lines>("lines");

    // Unlike in decode, marks are part of the line here, even a line made of nothing but marks, so
    // a comparison with what was sent notices a changed mark.
    QTest::newRow("answer: marks kept on every line")
        << answer({"\x1E" "abc", "\x1F" "x", "\x1E\x1F", "", "d"}) << true
        << Lines{"\x1E" "abc", "\x1F" "x", "\x1E\x1F", "", "d"};
    QTest::newRow("answer: 24 bytes, the 25th dropped")
        << answer({letters(24) + "Z", "", "", "", letters(24) + "Z"}) << true
        << Lines{letters(24), "", "", "", letters(24)};
    QTest::newRow("answer: a zero byte ends the line") << answer({"ab\0cd"s, "", "", "", ""}) << true
                                                       << Lines{"ab", "", "", "", ""};
    std::vector<uint8_t> stale = frame(0x0120, {'a', 'b'});
    std::fill(stale.begin() + 8, stale.begin() + 129, uint8_t('q'));
    QTest::newRow("answer: nothing past its declared payload") << stale << true << Lines{"ab", "", "", "", ""};
    QTest::newRow("answer: copy shorter than the block")
        << std::vector<uint8_t>{0x01, 0x20, 0x00, 0x3F, 'h', 'i'} << true << Lines{"hi", "", "", "", ""};
    // Takes the bytes as encode produces them, without header or checksum, which is why this row
    // is read from byte 0.
    const auto right = lydrano::address::AddressBlock::encode(lydrano::address::AddressBlock::writeLines({"abc", "", letters(24), "", ""}, Mark::Right));
    QTest::newRow("write payload: marks kept, 23 after a mark")
        << std::vector<uint8_t>(right.begin(), right.end()) << false
        << Lines{"\x1F" "abc", "\x1F", "\x1F" + letters(23), "\x1F", "\x1F"};
    // Slot 1 ends with the bytes there are; slots 2 to 5 lie wholly beyond them and are empty.
    QTest::newRow("block shorter than five slots: the rest empty")
        << std::vector<uint8_t>{'a', 'b', 'c'} << false << Lines{"abc", "", "", "", ""};
}

void tst_AddressBlock::storedLines()
{
    QFETCH(std::vector<uint8_t>, bytes);
    QFETCH(bool, isFrame);
    QFETCH(Lines, lines);
    // storedLines skips the 4-byte header and obeys its length, while blockLines starts at the
    // first byte. With the wrong one, header bytes would turn up as characters or real characters
    // would be lost.
    QCOMPARE(isFrame ? lydrano::address::AddressBlock::storedLines(bytes) : lydrano::address::AddressBlock::blockLines(bytes), lines);
}

// What a write sends, answered back by an instrument that stores the block,
// reads back as the lines sent (marks aside); German letters are bytes here.
void tst_AddressBlock::roundTrip()
{
    // Umlauts and sharp s are single Latin-1 bytes, so each counts as one of the 24 characters.
    // The blanks at the ends and the 24-letter line make the result depend on the mark.
    const Lines texts{"  M\xFCller GmbH", "Stra\xDF" "e 5 ", "\xC4\xD6\xDC", "", letters(24)};
    for (Mark mark : {Mark::None, Mark::Center, Mark::Right}) {
        const auto payload = lydrano::address::AddressBlock::encode(lydrano::address::AddressBlock::writeLines(texts, mark));
        // The payload is wrapped as a read answer, because decode expects the header and the
        // declared length in front of the block.
        const lydrano::address::AddressBlock::Decoded d = lydrano::address::AddressBlock::decode(frame(0x0120, {payload.begin(), payload.end()}));
        const Lines want = mark == Mark::None ? Lines{"  M\xFCller GmbH", "Stra\xDF" "e 5", "\xC4\xD6\xDC", "", letters(24)}
                                              : Lines{"M\xFCller GmbH", "Stra\xDF" "e 5", "\xC4\xD6\xDC", "", letters(23)};
        QCOMPARE(d.lines, want);
        // No mark must set neither flag, and each mark only its own.
        QCOMPARE(d.center, mark == Mark::Center);
        QCOMPARE(d.right, mark == Mark::Right);
    }
}

QTEST_APPLESS_MAIN(tst_AddressBlock)
#include "tst_addressblock.moc"
