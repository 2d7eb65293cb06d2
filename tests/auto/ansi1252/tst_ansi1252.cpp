// The Windows-1252 table: every byte, the German letters, the euro sign, the
// undefined bytes and characters the code page cannot hold.

#include "common/Ansi1252.h"

#include <QTest>

#include <string>

using namespace Qt::Literals::StringLiterals;

// Checks the Windows-1252 conversion in both directions against fixed rows of bytes and text, with
// a separate yes-or-no check of whether a text fits the code page. Each `_data` method fills the
// table that the test of the same name fetches from, once per row. One further test has no table:
// it runs all 256 byte values through the three functions together. The tests share no state, so
// their order does not matter.
class tst_Ansi1252 : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void everyByteRoundTrips();
    void representable_data();
    void representable();
};

void tst_Ansi1252::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("abc 123") << u"abc 123"_s;
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("umlauts and sharp s")
        << QByteArray("\xE4\xF6\xFC\xDF\xC4\xD6\xDC") << u"\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC"_s;
    QTest::newRow("euro 80") << QByteArray("\x80") << u"\u20AC"_s;
    QTest::newRow("typographic quotes 84 93 94") << QByteArray("\x84\x93\x94") << u"\u201E\u201C\u201D"_s;
    QTest::newRow("Y diaeresis 9F") << QByteArray("\x9F") << u"\u0178"_s;
    // Bytes without an assigned character decode to the control character of the same number, 81
    // to U+0081, so they are not lost on the way back.
    QTest::newRow("undefined 81 8D 8F 90 9D")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << u"\u0081\u008D\u008F\u0090\u009D"_s;
    QTest::newRow("latin-1 A0 FF") << QByteArray("\xA0\xFF") << u"\u00A0\u00FF"_s;
    // The length 4 is needed on both sides: without it the text would end at the zero byte and the
    // z would go untested.
    QTest::newRow("zero byte and marks") << QByteArray("\x1E\x1F\x00z", 4) << QStringView(u"\u001E\u001F\u0000z", 4).toString();
}

void tst_Ansi1252::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(lydrano::common::Ansi1252::toUnicode(std::string(bytes.constData(), size_t(bytes.size()))), text);
}

void tst_Ansi1252::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split after \xDF because the following e is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("German") << u"Gr\u00FC\u00DFe \u00C4\u00D6\u00DC\u00E4\u00F6"_s << QByteArray("Gr\xFC\xDF" "e \xC4\xD6\xDC\xE4\xF6");
    QTest::newRow("euro and dash") << u"5 \u20AC \u2013 6"_s << QByteArray("5 \x80 \x96 6");
    QTest::newRow("Greek omega is not held") << u"\u03A9 ok"_s << QByteArray("? ok");
    // U+0080 becomes a question mark because byte 80 is the euro sign, while U+0081 has byte 81 to
    // itself.
    QTest::newRow("C1 control not in table") << u"\u0080\u0081"_s << QByteArray("?\x81");
    // Four UTF-16 units give three bytes: the surrogate pair yields one question mark, not two.
    QTest::newRow("emoji is one character") << u"a\U0001F600b"_s << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("CJK") << u"\u6771\u4EAC"_s << QByteArray("??");
}

void tst_Ansi1252::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::string out = lydrano::common::Ansi1252::fromUnicode(text);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), bytes);
}

// Any byte string a PC or an instrument wrote comes back unchanged, and every
// byte decodes to a distinct character.
void tst_Ansi1252::everyByteRoundTrips()
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const QString text = lydrano::common::Ansi1252::toUnicode(all);
    // A failed comparison leaves the test here, so the indexing up to 255 below stays within the
    // text.
    QCOMPARE(text.size(), 256);
    QVERIFY(lydrano::common::Ansi1252::representable(text));
    QCOMPARE(lydrano::common::Ansi1252::fromUnicode(text), all);
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j)
            QVERIFY2(text[i] != text[j], qPrintable(QString::number(i, 16) + u" vs "_s + QString::number(j, 16)));
}

void tst_Ansi1252::representable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("held");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("German and euro") << u"\u00E4\u00F6\u00FC\u00DF \u20AC"_s << true;
    QTest::newRow("undefined byte character") << u"\u009D"_s << true;
    QTest::newRow("C1 control 80") << u"\u0080"_s << false;
    QTest::newRow("Polish l stroke") << u"\u0142"_s << false;
    // The bad character comes last, so a check that looked only at the start would fail this row.
    QTest::newRow("one bad among good") << u"abc\u0394"_s << false;
    QTest::newRow("outside BMP") << u"\U0001F600"_s << false;
}

void tst_Ansi1252::representable()
{
    QFETCH(QString, text);
    QFETCH(bool, held);
    QCOMPARE(lydrano::common::Ansi1252::representable(text), held);
}

QTEST_APPLESS_MAIN(tst_Ansi1252)
#include "tst_ansi1252.moc"
