// The access text on Linux for each way the program came onto the machine:
// which rule file counts, which copy of it the program brought, and what the
// text tells the user to do.

#include "hid/link/UdevAccess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace lydrano::link::UdevAccess;

namespace {

// The constant starts with the slash, so a folder written without one at its end plus R gives the
// whole path.
const QString R = QStringLiteral("/60-lydrano-instruments.rules");

// The install line of the text, or empty.
QString installLine(const QString& text)
{
    // The pattern is tried on each line by itself, so the command counts only where it starts a
    // line, not where a sentence mentions it.
    const QStringList lines = text.split(u'\n').filter(QRegularExpression(QStringLiteral("^sudo install ")));
    return lines.isEmpty() ? QString() : lines.first();
}

} // namespace

class tst_UdevAccess : public QObject {
    Q_OBJECT
private slots:
    void whereTheRuleStands_data();
    void whereTheRuleStands();
    void sourceBuildCommandsAreTheReadmes();
};

// Each row gives a program path and the only files that exist, then the expected result. A row
// fills either `inEffect` or `copied`, not both: an install command is due just when no rule is in
// effect.
void tst_UdevAccess::whereTheRuleStands_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("inEffect");
    QTest::addColumn<QString>("beside");
    QTest::addColumn<QString>("copied"); // the file the text's install command copies, or none

    const QString pkgRule = "/usr/lib/udev/rules.d" + R;
    // One file fills both roles here: udev reads it, and it lies at ../lib/udev/rules.d as seen
    // from the program's folder.
    QTest::newRow("Debian package") << "/usr/bin/LydranoK41_4_Adresse" << QStringList{pkgRule} << pkgRule << pkgRule
                                    << QString();
    const QString localRule = "/usr/local/lib/udev/rules.d" + R;
    QTest::newRow("cmake --install to /usr/local") << "/usr/local/bin/lydrano-address" << QStringList{localRule}
                                                   << localRule << localRule << QString();
    // The same bin and lib layout under another prefix. The rule is found beside the program, yet
    // `inEffect` stays empty, so the text has to tell the user to copy it.
    const QString optRule = "/opt/lydrano/lib/udev/rules.d" + R;
    QTest::newRow("cmake --install to /opt, rule not where udev reads") << "/opt/lydrano/bin/LydranoK41_4_Adresse"
                                                                        << QStringList{optRule} << QString() << optRule
                                                                        << optRule;
    const QString built = "/home/u/src/b/packaging/linux" + R;
    // Three rows share this tree, with programs one, two and three folders below the one that
    // holds CMakeCache.txt.
    const QStringList tree{"/home/u/src/b/CMakeCache.txt", built};
    QTest::newRow("build tree, rule not installed") << "/home/u/src/b/app/LydranoK41_4_Adresse" << tree << QString()
                                                    << built << built;
    QTest::newRow("build tree, a test three folders down") << "/home/u/src/b/tests/auto/mainwindow/tst_mainwindow"
                                                           << tree << QString() << built << built;
    const QString byHand = "/etc/udev/rules.d" + R;
    // QStringList(tree) makes a copy to append to, as `tree` is const. The built rule is still
    // reported as `beside`, but with a rule in effect no command may copy it.
    QTest::newRow("build tree, rule installed by hand") << "/home/u/src/b/tools/lydrano-address/lydrano-address"
                                                        << (QStringList(tree) << byHand) << byHand << built
                                                        << QString();
    // The package's file is listed first on purpose of no effect: the list only becomes a set, so
    // the preference for /etc has to come from findRule.
    QTest::newRow("/etc comes before the package's") << "/usr/bin/LydranoK41_4_Adresse"
                                                     << QStringList{pkgRule, byHand} << byHand << pkgRule << QString();
    // A build tree is there but its rule is not, so `beside` stays empty and the command falls
    // back to a relative path.
    QTest::newRow("build tree whose rule was not made") << "/home/u/src/b/app/LydranoK41_4_Adresse"
                                                        << QStringList{"/home/u/src/b/CMakeCache.txt"} << QString()
                                                        << QString() << "build/packaging/linux" + R;
    QTest::newRow("program copied on its own") << "/home/u/Desktop/LydranoK41_4_Adresse" << QStringList{} << QString()
                                               << QString() << "build/packaging/linux" + R;
    // The bin folder would lead to /home/u/lib/udev/rules.d, but no rule exists there. A fitting
    // folder layout alone must not fill `beside`.
    QTest::newRow("program in a bin folder without its rule") << "/home/u/bin/LydranoK41_4_Adresse" << QStringList{}
                                                              << QString() << QString() << "build/packaging/linux" + R;
}

void tst_UdevAccess::whereTheRuleStands()
{
    QFETCH(QString, program);
    QFETCH(QStringList, files);
    QFETCH(QString, inEffect);
    QFETCH(QString, beside);
    QFETCH(QString, copied);
    const QSet<QString> present(files.begin(), files.end());
    // findRule asks this lambda instead of the disk, so rules installed on the test machine do not
    // matter. Paths are compared as plain text: one containing "/../" would not match a row's
    // file.
    const RuleSetup setup = findRule(program, [&](const QString& path) { return present.contains(path); });
    QCOMPARE(setup.inEffect, inEffect);
    QCOMPARE(setup.beside, beside);

    const QString text = accessText(setup);
    // These phrases are due in every row, whether or not a rule is installed, so they are checked
    // before the cases part.
    QVERIFY2(text.contains(QLatin1String("at the local seat")) && text.contains(QLatin1String("not a login over SSH"))
                 && text.contains(QLatin1String("cron")),
             qPrintable(text));
    if (copied.isEmpty()) {
        // Installed: nothing to copy; the text names the file in effect.
        QCOMPARE(installLine(text), QString());
        // contains() is true for an empty string, so this check has force only because each row
        // with an empty `copied` names a rule in effect.
        QVERIFY2(text.contains(inEffect) && text.contains(QLatin1String("log in again")), qPrintable(text));
    } else {
        // The whole line is compared. For the /opt row it is "sudo install -m 644
        // /opt/lydrano/lib/udev/rules.d/60-lydrano-instruments.rules /etc/udev/rules.d/".
        QCOMPARE(installLine(text), "sudo install -m 644 " + copied + " /etc/udev/rules.d/");
        QVERIFY2(text.contains(QLatin1String("sudo udevadm trigger --action=change --subsystem-match=hidraw")),
                 qPrintable(text));
    }
}

// Without an installed rule or a copy beside the program, the text gives the
// README's commands, word for word.
void tst_UdevAccess::sourceBuildCommandsAreTheReadmes()
{
    // LYDRANO_SOURCE_DIR has to be defined as a string literal, since it is joined with
    // "/README.md" at compile time.
    QFile readme(QStringLiteral(LYDRANO_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    const QStringList commands = accessText({}).split(u'\n').filter(QRegularExpression(QStringLiteral("^sudo ")));
    // The count comes first, because the loop below would pass without checking anything if the
    // list were empty.
    QCOMPARE(commands.size(), 2);
    // The line breaks on both sides make each command fill a README line of its own, so an
    // indented command or one with words after it does not match.
    for (const QString& command : commands)
        QVERIFY2(text.contains(u'\n' + command + u'\n'), qPrintable(command));
}

QTEST_MAIN(tst_UdevAccess)
#include "tst_udevaccess.moc"
