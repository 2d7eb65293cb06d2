// Text from outside the tool as its text output shows it: control
// characters escaped, backslashes doubled, everything else unchanged.

#include "tools/lydrano-address/TerminalText.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Feeds strings with control characters, backslashes and ordinary letters to TerminalText::escaped
// and compares the result with the text expected on screen. Each row of escaped_data() pairs an
// input with its shown form, and escaped() runs once per row.
class TestTerminalText : public QObject {
    Q_OBJECT
private slots:
    void escaped_data();
    void escaped();
};

void TestTerminalText::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text") << u"ZENOlite K41 (Serial=0815)"_s << u"ZENOlite K41 (Serial=0815)"_s;
    QTest::newRow("empty") << QString() << QString();
    // The euro sign is byte 80 in Windows-1252 but U+20AC here, so it lies outside the C1 range
    // and stays.
    QTest::newRow("letters of Windows-1252 and beyond") << u"Grüße € Ω ‹›"_s << u"Grüße € Ω ‹›"_s;
    QTest::newRow("clear screen and set the title")
        << u"\x1b[2J\x1b]0;owned\x07"_s << u"\\e[2J\\e]0;owned\\x07"_s;
    QTest::newRow("tab, line feed, carriage return") << u"a\tb\nc\rd"_s << u"a\\tb\\nc\\rd"_s;
    // The literal is split after \x08 because a hex escape takes every hex digit that follows:
    // "\x08c" would be one character.
    QTest::newRow("zero, backspace, unit separator") << u"a"_s + QChar(0) + u"b\x08"_s + u"c\x1f"_s << u"a\\x00b\\x08c\\x1f"_s;
    QTest::newRow("blank and tilde stay") << u" ~"_s << u" ~"_s;
    QTest::newRow("delete") << u"a\x7f"_s << u"a\\x7f"_s;
    QTest::newRow("C1 controls, first and last") << u"\u0080\u009f"_s << u"\\x80\\x9f"_s;
    QTest::newRow("C1 CSI") << u"x\u009b31m"_s << u"x\\x9b31m"_s;
    QTest::newRow("undefined Windows-1252 byte 81") << u"a\u0081"_s << u"a\\x81"_s;
    // U+00A0 comes directly after U+009F, the last C1 control, and so marks the upper edge of the
    // escaped range.
    QTest::newRow("no-break space stays") << u"a\u00a0b"_s << u"a\u00a0b"_s;
    QTest::newRow("a backslash is doubled") << u"C:\\dir"_s << u"C:\\\\dir"_s;
    // The input is a typed backslash and e, not ESC; doubling the backslash keeps it distinct from
    // a real ESC, shown as \e.
    QTest::newRow("a written escape is not an escape") << u"\\e[2J"_s << u"\\\\e[2J"_s;
    QTest::newRow("a written hex escape is not an escape") << u"\\x07"_s << u"\\\\x07"_s;
}

void TestTerminalText::escaped()
{
    QFETCH(QString, text);
    QTEST(lydrano::address_tool::TerminalText::escaped(text), "shown");
}

QTEST_APPLESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
