// The man page: it renders without a warning, and it lists the options and
// exit statuses that --help lists, so that neither drifts from the other.

#include "tools/lydrano-address/CliUsage.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Holds the man page against groff and against the tool's own help data. Qt Test calls
// initTestCase() first, which loads the page source into page_; the two comparison tests search
// that text, while renders() hands the file itself to groff. Both comparisons use sets, so order
// and repetition do not matter, but an entry missing on either side fails.
class TestManPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void renders();
    void sameOptionsAsHelp();
    void sameExitStatusesAsHelp();

private:
    QString page_;
};

namespace {

QSet<QString> matches(const QString& text, const QString& pattern)
{
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        found.insert(m.captured(1));
    return found;
}

} // namespace

void TestManPage::initTestCase()
{
    QFile file(QStringLiteral(LYDRANO_MAN_PAGE));
    // A failure here makes Qt Test skip the tests that follow, so none of them compares against an
    // empty page_.
    QVERIFY2(file.open(QIODevice::ReadOnly), LYDRANO_MAN_PAGE);
    page_ = QString::fromUtf8(file.readAll());
}

void TestManPage::renders()
{
#ifdef Q_OS_WIN
    QSKIP("groff is a program of the Linux host; the Linux build checks the rendering");
#endif
    QProcess groff;
    // -ww turns on all warnings and -z drops the rendered page, so what remains to look at is the
    // diagnostics on standard error.
    groff.start(u"groff"_s, {u"-man"_s, u"-ww"_s, u"-z"_s, u"-Tutf8"_s, QStringLiteral(LYDRANO_MAN_PAGE)});
    QVERIFY2(groff.waitForFinished(), "groff did not run (package groff-base)");
    QCOMPARE(QString::fromLocal8Bit(groff.readAllStandardError()), QString());
    QCOMPARE(groff.exitCode(), 0);
}

void TestManPage::sameOptionsAsHelp()
{
    const QSet<QString> help = matches(lydrano::address_tool::CliUsage::helpText(), u"(--[a-z]+)"_s);
    // The page source writes the dashes as \-\-, so the pattern captures the bare name and the
    // loop below puts the plain "--" back.
    QSet<QString> man = matches(page_, uR"(\\-\\-([a-z]+))"_s);
    QSet<QString> manOptions;
    for (const QString& name : man)
        manOptions.insert(u"--"_s + name);
    QCOMPARE(manOptions, help);
}

void TestManPage::sameExitStatusesAsHelp()
{
    const qsizetype start = page_.indexOf(u".SH EXIT STATUS"_s);
    QVERIFY(start >= 0);
    // Searching from start + 1 steps past this section's own heading, which would otherwise be
    // found again and give an empty section.
    const QString section = page_.mid(start, page_.indexOf(u".SH "_s, start + 1) - start);
    QSet<QString> help;
    for (const lydrano::address_tool::CliUsage::StatusText& s : lydrano::address_tool::CliUsage::ExitStatuses)
        help.insert(QString::number(code(s.status)));
    QCOMPARE(matches(section, uR"(\.TP\n\.B (\d+)\n)"_s), help);
}

QTEST_APPLESS_MAIN(TestManPage)
#include "tst_manpage.moc"
