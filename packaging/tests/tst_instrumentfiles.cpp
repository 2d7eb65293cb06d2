// The files made from the instrument table: the exact lines for a table row,
// one line per instrument, and the template expansion around them.

#include "packaging/generator/InstrumentFiles.h"
#include "hid/protocol/InstrumentIds.h"

#include <QTest>

using namespace lydrano::packaging::InstrumentFiles;

// Lets a Definitions value be a column of the expand data table.
Q_DECLARE_METATYPE(lydrano::packaging::InstrumentFiles::Definitions)

namespace {

// Every generated line ends in a newline, which would leave an empty last entry. Skipping empty
// parts makes the number of entries equal the number of instruments.
QStringList linesOf(const std::string& text)
{
    return QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Checks the text functions in two steps: oneLinePerInstrument compares the exact content of the
// generated lines with the table, and expand then uses those same functions for its expected texts
// and checks only where the lines end up.
class TestInstrumentFiles : public QObject {
    Q_OBJECT
private slots:
    void hidIdPrefixIsTheKernelsName_data();
    void hidIdPrefixIsTheKernelsName();
    void oneLinePerInstrument();
    void expand_data();
    void expand();
};

void TestInstrumentFiles::hidIdPrefixIsTheKernelsName_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("prefix");
    // The kernel prints bus, vendor and product as %04X: upper case, zero-padded.
    QTest::newRow("upper-case hex") << 0x152A << 0x83F0 << "0003:152A:83F0";
    // 0x0020 needs two zeros in front and 0x045B one; without padding the prefix would read
    // "0003:45B:20".
    QTest::newRow("leading zeros kept") << 0x045B << 0x0020 << "0003:045B:0020";
}

void TestInstrumentFiles::hidIdPrefixIsTheKernelsName()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(QString, prefix);
    // The columns are int, so the values are narrowed to the parameter type here.
    QCOMPARE(QString::fromStdString(hidIdPrefix(uint16_t(vendor), uint16_t(product))), prefix);
}

void TestInstrumentFiles::oneLinePerInstrument()
{
    const QStringList rules = linesOf(udevRuleLines());
    const QStringList modaliases = linesOf(modaliasLines("    "));
    // Split without skipping empty parts: a blank at either end of the list would add an empty
    // entry and break the count below.
    const QStringList ids = QString::fromStdString(hidIds()).split(u' ');
    // QCOMPARE leaves the function on a mismatch, so the loop below indexes the three lists only
    // when their sizes match the table.
    QCOMPARE(rules.size(), qsizetype(lydrano::protocol::InstrumentIds.size()));
    QCOMPARE(modaliases.size(), qsizetype(lydrano::protocol::InstrumentIds.size()));
    QCOMPARE(ids.size(), qsizetype(lydrano::protocol::InstrumentIds.size()));
    for (size_t n = 0; n < lydrano::protocol::InstrumentIds.size(); ++n) {
        // The vendor is written out instead of being formatted from the table. Any vendor other
        // than 0x045B is expected as "152A", so a table row with a third vendor fails here until
        // this choice is extended.
        const char* const v = lydrano::protocol::InstrumentIds[n].vendorId == 0x045B ? "045B" : "152A";
        const QString product = QString::asprintf("%04X", lydrano::protocol::InstrumentIds[n].productId);
        QCOMPARE(rules[n], QStringLiteral("SUBSYSTEM==\"hidraw\", KERNELS==\"0003:%1:%2.*\", TAG+=\"uaccess\"")
                               .arg(QLatin1String(v), product));
        QCOMPARE(modaliases[n], QStringLiteral("    <modalias>usb:v%1p%2d*</modalias>").arg(QLatin1String(v), product));
        QCOMPARE(ids[n], QStringLiteral("0003:%1:%2").arg(QLatin1String(v), product));
    }
}

void TestInstrumentFiles::expand_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Definitions>("definitions");
    // The expected texts are built with the generator's own functions, so these rows hold for
    // whatever instruments the table lists.
    const QString rules = QString::fromStdString(udevRuleLines());
    const QString ids = QString::fromStdString(hidIds());
    QTest::newRow("no placeholder: unchanged") << "a\nb" << "a\nb" << Definitions{};
    QTest::newRow("rule lines in place of their line") << "# head\n@UDEV_RULES@\nend\n" << "# head\n" + rules + "end\n" << Definitions{};
    // The result ends in a newline although the template does not, because the rule lines bring
    // their own.
    QTest::newRow("rule placeholder as the last line, no newline") << "x\n@UDEV_RULES@" << "x\n" + rules << Definitions{};
    QTest::newRow("modaliases take the placeholder's indent")
        << "<provides>\n  @APPSTREAM_MODALIASES@\n</provides>\n"
        << "<provides>\n" + QString::fromStdString(modaliasLines("  ")) + "</provides>\n" << Definitions{};
    // The text after the indent is "x @UDEV_RULES@", which is not the bare token, so the line is
    // copied. The later passes do not know this name either.
    QTest::newRow("line placeholder inside a line stays") << "x @UDEV_RULES@\n" << "x @UDEV_RULES@\n" << Definitions{};
    QTest::newRow("ids within a line, each place")
        << "a=\"@INSTRUMENT_HID_IDS@\" b=@INSTRUMENT_HID_IDS@\n" << "a=\"" + ids + "\" b=" + ids + "\n" << Definitions{};
    const Definitions release{{"RELEASE_VERSION", "1.02"}, {"RELEASE_DATE", "2026-12-25"}};
    QTest::newRow("definitions, each place")
        << "<release version=\"@RELEASE_VERSION@\" date=\"@RELEASE_DATE@\"/> @RELEASE_VERSION@"
        << "<release version=\"1.02\" date=\"2026-12-25\"/> 1.02" << release;
    // Nothing searches for "@OTHER@", so it passes through, while the defined name on the same
    // line is replaced.
    QTest::newRow("a name without a definition stays") << "v=@RELEASE_VERSION@ d=@OTHER@"
                                                       << "v=1.02 d=@OTHER@" << release;
    QTest::newRow("definitions after the table's placeholders")
        << "@INSTRUMENT_HID_IDS@ @RELEASE_VERSION@" << ids + " 1.02" << release;
}

void TestInstrumentFiles::expand()
{
    QFETCH(QString, templateText);
    QFETCH(QString, expected);
    QFETCH(Definitions, definitions);
    // The qualified name is needed: inside this class a plain expand means the test slot, which
    // takes no arguments.
    QCOMPARE(QString::fromStdString(lydrano::packaging::InstrumentFiles::expand(templateText.toStdString(), definitions)), expected);
}

// Runs the tests without creating an application object; the code under test handles plain
// strings.
QTEST_APPLESS_MAIN(TestInstrumentFiles)
#include "tst_instrumentfiles.moc"
