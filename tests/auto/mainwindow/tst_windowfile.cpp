// The header file in the main window, on the sim backend: Ctrl+O and Ctrl+S
// and the address group's context menu open and save the five edit texts
// through the real file handling; only the file dialog is replaced by a
// chosen path. A file that cannot be opened changes no edit and says where
// and why, also a path that is no header file (a device, a FIFO, a folder,
// a long file) without freezing the window; a line the file cannot hold is
// refused before anything is written, and a save that fails (a full disk)
// keeps the old file; a cancelled dialog does nothing; Ctrl+Alt+D still
// opens the HID window. The real dialog starts in the documents folder,
// then in the folder used last, adds .txt, and leaves no settings; a
// save is confirmed by a tooltip, the status label untouched.

#include "tests/support/FileDialogAnswer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WindowFixture.h"

#include "common/Ansi1252.h"
#include "address/HeaderFile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QToolTip>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;
using namespace FormLydranoAdresse;

namespace {

// A key press delivered like a real one: to the widget with the focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Lydrano;
    QTest::keyClick(target, key, modifiers);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Lines with blanks at both ends, letters of the code page beyond ASCII, an
// empty line, a full right-aligned line.
const QStringList SampleLines{u"  M\u00FCller & S\u00F6hne  "_s, u"Stra\u00DFe 1 \u20AC"_s, QString(),
                              u"            +49 5555/441"_s, u"\ttab"_s};

} // namespace

class tst_WindowFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openPutsFileIntoEdits_data();
    void openPutsFileIntoEdits();
    void openRefusesFileAndKeepsEdits_data();
    void openRefusesFileAndKeepsEdits();
    void saveWritesEditTexts();
    void saveRefusesAndWritesNothing_data();
    void saveRefusesAndWritesNothing();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void contextMenuOffersOpenAndSave_data();
    void contextMenuOffersOpenAndSave();
    void ctrlAltDStillOpensHidWindow();
    void savedFileOpensToSameEdits();
    void realDialogFolderSuffixAndNoSettings();

private:
    // Ctrl+O or Ctrl+S with the focus on `focus` (the window when null),
    // the dialog answering with `path`.
    void useKey(Qt::Key key, const QString& path, QWidget* focus = nullptr);

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<QTemporaryDir> folder; // empty at the start of each test
    QTemporaryDir& dir() { return *folder; }
    QList<HeaderFileDialog> asked; // the dialogs asked for, in order
    QString answer;                // what the dialog answers
    bool ownedByWindow = true;     // every dialog had the main window as parent
};

void tst_WindowFile::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    f = std::make_unique<WindowFixture>();
    QVERIFY(f->start({u"ZENOlite K41"_s}));
    asked.clear();
    answer.clear();
    ownedByWindow = true;
    ChooseHeaderFile = [this](QWidget* parent, HeaderFileDialog purpose) {
        ownedByWindow = ownedByWindow && parent == Lydrano;
        asked.append(purpose);
        return answer;
    };
}

void tst_WindowFile::cleanup()
{
    f.reset(); // also puts the file dialog back
    folder.reset();
    QVERIFY(ownedByWindow);
}

void tst_WindowFile::useKey(Qt::Key key, const QString& path, QWidget* focus)
{
    answer = path;
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    else
        Lydrano->setFocus(Qt::MouseFocusReason);
    pressKey(key, Qt::ControlModifier);
}

void tst_WindowFile::openPutsFileIntoEdits_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("focus"); // control holding the focus at Ctrl+O; empty: the window
    QTest::addColumn<QStringList>("expected");
    const QStringList abcde{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    QTest::newRow("five lines, from the window")
        << "  M\xC3\xBCller \n\xE2\x82\xAC 24\n\n   x\nwww\n"_ba << QString()
        << QStringList{u"  M\u00FCller "_s, u"\u20AC 24"_s, QString(), u"   x"_s, u"www"_s};
    QTest::newRow("CRLF and a byte order mark, from an edit") << "\xEF\xBB\xBF" "a\r\nb\r\nc\r\nd\r\ne"_ba
                                                             << u"Adresse3"_s << abcde;
    QTest::newRow("two lines leave three empty, from a button")
        << "a\nb\n"_ba << u"Button2"_s << QStringList{u"a"_s, u"b"_s, QString(), QString(), QString()};
    QTest::newRow("an empty file empties every edit") << QByteArray() << u"Adresse1"_s << QStringList(5, QString());
    QTest::newRow("24 characters fill a line")
        << "123456789012345678901234\n"_ba << QString()
        << QStringList{u"123456789012345678901234"_s, QString(), QString(), QString(), QString()};
}

void tst_WindowFile::openPutsFileIntoEdits()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, focus);
    QFETCH(QStringList, expected);
    const QString path = dir().filePath(u"header.txt"_s);
    writeFile(path, content);
    useKey(Qt::Key_O, path, focus.isEmpty() ? nullptr : Lydrano->findChild<QWidget*>(focus));
    QCOMPARE(asked, QList{HeaderFileDialog::Open});
    QCOMPARE(f->edits(), expected);
    QCOMPARE(f->boxes().texts(), QStringList());
    QVERIFY(!f->hid().isVisible());
}

void tst_WindowFile::openRefusesFileAndKeepsEdits_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file; or what stands at the path: "(none)", "(fifo)", "(folder)", "/dev/..."
    QTest::addColumn<QString>("box");        // %1: the path
    QTest::newRow("character outside Windows-1252")
        << "ok\nab\xCE\xA9" "c\n"_ba << u"%1: line 2, column 3: U+03A9 is not in the Windows-1252 code page"_s;
    QTest::newRow("line of 25 characters")
        << "a\nb\nc\n1234567890123456789012345\n"_ba << u"%1: line 4, column 25: 25 characters, a line holds at most 24"_s;
    QTest::newRow("a sixth line") << "1\n2\n3\n4\n5\n6\n"_ba << u"%1: line 6: a header has five lines"_s;
    QTest::newRow("broken UTF-8") << "a\nb\nxy\xFFz\n"_ba << u"%1: line 3, column 3: not UTF-8 text"_s;
    QTest::newRow("control character") << "a\x01\n"_ba << u"%1: line 1, column 2: control character U+0001"_s;
    // The system's own text for a missing file ("No such file or directory" on Linux).
    QTemporaryDir empty;
    QFile missing(empty.filePath(u"header.txt"_s));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QTest::newRow("no such file") << "(none)"_ba << u"cannot read %1: "_s + missing.errorString();
#ifdef Q_OS_UNIX
    // Read whole, these would fill the memory or block the window.
    QTest::newRow("endless device") << "/dev/zero"_ba << u"cannot read %1: not a regular file"_s;
    QTest::newRow("FIFO without a writer") << "(fifo)"_ba << u"cannot read %1: not a regular file"_s;
#endif
    QTest::newRow("folder") << "(folder)"_ba << u"cannot read %1: not a regular file"_s;
    QTest::newRow("64 KiB of letters") << QByteArray(64 * 1024, 'a') << u"cannot read %1: longer than a header can be"_s;
}

void tst_WindowFile::openRefusesFileAndKeepsEdits()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QString path = dir().filePath(u"bad header.txt"_s);
    if (content.startsWith('/'))
        path = QString::fromLatin1(content);
#ifdef Q_OS_UNIX
    else if (content == "(fifo)")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    else if (content == "(folder)")
        QVERIFY(QDir(dir().path()).mkdir(u"bad header.txt"_s));
    else if (content != "(none)")
        writeFile(path, content);
    const QStringList before = f->edits();
    useKey(Qt::Key_O, path);
    QCOMPARE(f->boxes().texts(), QStringList{box.arg(path)});
    QCOMPARE(f->boxes().boxes().first().caption, u"Fehler"_s);
    QCOMPARE(f->boxes().boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(f->edits(), before);
}

// The file holds the edit texts as they stand, blanks at both ends included,
// as UTF-8, five lines each ended by LF.
void tst_WindowFile::saveWritesEditTexts()
{
    f->setEdits(SampleLines);
    const QString path = dir().filePath(u"saved.txt"_s);
    useKey(Qt::Key_S, path, f->ui().Adresse2);
    QCOMPARE(asked, QList{HeaderFileDialog::Save});
    QCOMPARE(f->boxes().texts(), QStringList());
    QCOMPARE(readFile(path), "  M\xC3\xBCller & S\xC3\xB6hne  \nStra\xC3\x9F" "e 1 \xE2\x82\xAC\n\n"
                             "            +49 5555/441\n\ttab\n"_ba);
    QCOMPARE(f->edits(), SampleLines);
}

void tst_WindowFile::saveRefusesAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("lines"); // empty: the edits as the window starts
    QTest::addColumn<QString>("target");    // file name in the test's folder
    QTest::addColumn<int>("sizeLimit");     // bytes a file may grow to during the save; 0: none
    QTest::addColumn<QString>("box");       // %1: the path; "(cannot write)": any reason
    QTest::newRow("start text of Adresse3, 25 characters")
        << QStringList() << u"new.txt"_s << 0 << u"%1 not saved: line 3, column 25: 25 characters, a line holds at most 24"_s;
    QTest::newRow("control character from a read")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e\u001Ff"_s} << u"new.txt"_s << 0
        << u"%1 not saved: line 5, column 2: control character U+001F"_s;
    QTest::newRow("line break from a read, existing file kept")
        << QStringList{u"a"_s, u"b\nc"_s} << u"existing.txt"_s << 0
        << u"%1 not saved: line 2, column 2: control character U+000A"_s;
    QTest::newRow("long line, existing file kept")
        << QStringList{u"1234567890123456789012345"_s} << u"existing.txt"_s << 0
        << u"%1 not saved: line 1, column 25: 25 characters, a line holds at most 24"_s;
    QTest::newRow("folder that does not exist")
        << SampleLines << u"no such folder/new.txt"_s << 0 << u"(cannot write)"_s;
    QTest::newRow("disk full, existing file kept") << SampleLines << u"existing.txt"_s << 4
                                                   << u"cannot write %1: File too large"_s;
}

void tst_WindowFile::saveRefusesAndWritesNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, target);
    QFETCH(int, sizeLimit);
    QFETCH(QString, box);
    if (!lines.isEmpty())
        f->setEdits(lines);
    const QStringList before = f->edits();
    const QString path = dir().filePath(target);
    const QByteArray old = "old\n"_ba;
    writeFile(dir().filePath(u"existing.txt"_s), old);
    if (sizeLimit > 0) {
        if (!FileSizeLimit::supported)
            QSKIP("no limit on the size of a file a process writes on this platform (a full disk)");
        FileSizeLimit limit{sizeLimit};
        QVERIFY(limit.active());
        useKey(Qt::Key_S, path);
    } else {
        useKey(Qt::Key_S, path);
    }
    QCOMPARE(f->boxes().texts().size(), 1);
    const QString text = f->boxes().texts().first();
    if (box == u"(cannot write)")
        QVERIFY2(text.startsWith(u"cannot write "_s + path + u": "_s), qPrintable(text));
    else
        QCOMPARE(text, box.arg(path));
    QCOMPARE(readFile(path), target == u"existing.txt" ? old : "(missing)"_ba);
    QCOMPARE(QDir(dir().path()).entryList(QDir::Files), QStringList{u"existing.txt"_s});
    QCOMPARE(f->edits(), before);
}

void tst_WindowFile::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("dialog"); // HeaderFileDialog
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(HeaderFileDialog::Open);
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(HeaderFileDialog::Save);
}

void tst_WindowFile::cancelledDialogChangesNothing()
{
    QFETCH(int, key);
    QFETCH(int, dialog);
    f->setEdits(SampleLines);
    useKey(Qt::Key(key), QString(), f->ui().Adresse1);
    QCOMPARE(asked, QList{HeaderFileDialog(dialog)});
    QCOMPARE(f->edits(), SampleLines);
    QCOMPARE(f->boxes().texts(), QStringList());
    QCOMPARE(QDir(dir().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void tst_WindowFile::contextMenuOffersOpenAndSave_data()
{
    QTest::addColumn<QString>("where"); // the control right-clicked
    QTest::newRow("the group's background") << u"GroupBox4"_s;
    QTest::newRow("a button of the group") << u"Adresse_lesen"_s;
    QTest::newRow("a radio button of the group") << u"Zentriert"_s;
}

// The menu lists the two actions with their keys; choosing "Save header..."
// in it saves.
void tst_WindowFile::contextMenuOffersOpenAndSave()
{
    QFETCH(QString, where);
    QWidget* target = Lydrano->findChild<QWidget*>(where);
    QVERIFY(target);
    QStringList items;
    QStringList keys;
    QStringList tips;
    bool tipsShown = false;
    whenever([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        tipsShown = menu->toolTipsVisible();
        for (QAction* action : menu->actions()) {
            tips.append(action->toolTip());
            items.append(action->text());
            keys.append(action->isShortcutVisibleInContextMenu() ? action->shortcut().toString() : u"(hidden)"_s);
        }
        QAction* save = menu->actions().value(1);
        if (save)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        else
            menu->close();
    });
    f->setEdits(SampleLines);
    answer = dir().filePath(u"from menu.txt"_s);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event); // returns when the menu is closed
    QCOMPARE(items, (QStringList{u"Open header..."_s, u"Save header..."_s}));
    QCOMPARE(keys, (QStringList{u"Ctrl+O"_s, u"Ctrl+S"_s}));
    QVERIFY(tipsShown);
    QCOMPARE(tips.size(), 2);
    QVERIFY2(tips[0].contains(u"Ctrl+O"_s) && tips[1].contains(u"Ctrl+S"_s), qPrintable(tips.join(u" | "_s)));
    QCOMPARE(asked, QList{HeaderFileDialog::Save});
    QCOMPARE(readFile(answer).split('\n').value(1), SampleLines[1].toUtf8());
}

// Ctrl+O and Ctrl+S from the window's background, then Ctrl+Alt+D there
// still shows the HID window; the header keys did not.
void tst_WindowFile::ctrlAltDStillOpensHidWindow()
{
    const QString path = dir().filePath(u"h.txt"_s);
    f->setEdits(SampleLines);
    useKey(Qt::Key_S, path);
    useKey(Qt::Key_O, path);
    QCOMPARE(asked, (QList{HeaderFileDialog::Save, HeaderFileDialog::Open}));
    QVERIFY(!f->hid().isVisible());
    Lydrano->setFocus(Qt::MouseFocusReason);
    pressKey(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(f->hid().isVisible());
    QCOMPARE(asked.size(), 2);
}

// Save, "empty", open: the edits come back as they were. The file gives the
// command-line tool's write the edits' bytes, so it sends what the window's
// write of the same edits would send.
void tst_WindowFile::savedFileOpensToSameEdits()
{
    const QString path = dir().filePath(u"round trip.txt"_s);
    f->setEdits(SampleLines);
    useKey(Qt::Key_S, path);
    f->ui().Button1->click();
    QCOMPARE(f->edits(), QStringList(5, QString()));
    useKey(Qt::Key_O, path);
    QCOMPARE(f->edits(), SampleLines);
    QCOMPARE(f->boxes().texts(), QStringList());

    const auto parsed = lydrano::address::HeaderFile::parse(readFile(path));
    QVERIFY(std::holds_alternative<AddrLineTexts>(parsed));
    for (int i = 0; i < AddrLineCount; ++i)
        QCOMPARE(std::get<AddrLineTexts>(parsed)[i], lydrano::common::Ansi1252::fromUnicode(SampleLines[i]));
}

// The real file dialog, answered as a user would: Save starts in the
// documents folder and gives a name typed without a suffix .txt; the next
// dialog starts in the folder used (a name typed there opens the file just
// saved); a cancelled one changes nothing; the user's settings, Qt's shared
// ones included, stay as they were. The save is confirmed by a tooltip; the
// status label keeps its text. A dialog still open after 10 s is cancelled
// and the test fails, so that nothing can wait for it forever.
void tst_WindowFile::realDialogFolderSuffixAndNoSettings()
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QString documents = dir().filePath(u"Documents"_s);
    QVERIFY(QDir().mkpath(documents + u"/sub"_s) && QDir().mkpath(dir().filePath(u"config"_s)));
    qputenv("HOME", dir().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir().filePath(u"config"_s).toLocal8Bit());
    // Where the user's settings would go; on Windows the registry, which no path moves.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir().filePath(u"config"_s));
    const auto qtSettings = [] {
        QSettings settings(QSettings::UserScope, u"QtProject"_s);
        QStringList all;
        for (const QString& key : settings.allKeys())
            all << key + u"="_s + settings.value(key).toString();
        return all;
    };
    const QStringList settingsBefore = qtSettings();
#ifdef Q_OS_WIN
    // Windows' documents folder follows no variable, and a test writes
    // nothing into the user's own: there the dialog starts in a folder used
    // before, the test's.
    HeaderFileFolder = documents;
#endif
    ChooseHeaderFile = chooseHeaderFileByDialog;
    const auto runDialog = [](QAction* action, const QString& name) {
        const auto answered = std::make_shared<bool>(false); // also for an answer that comes too late
        whenever(lydrano::testing::FileDialogAnswer::shown, [answered, name] { *answered = lydrano::testing::FileDialogAnswer::answer(name); });
        QTimer bound;
        QObject::connect(&bound, &QTimer::timeout, [] { lydrano::testing::FileDialogAnswer::answer(QString()); });
        bound.start(10000);
        QElapsedTimer open;
        open.start();
        action->trigger(); // returns when the dialog is closed
        return *answered && open.elapsed() < 10000;
    };
    f->setEdits(SampleLines);
    const QString status = f->ui().Status->text();
    QVERIFY(runDialog(Lydrano->SaveHeader, u"sub/header"_s));
    const QString saved = documents + u"/sub/header.txt"_s;
    QCOMPARE(readFile(saved).split('\n').value(1), SampleLines[1].toUtf8());
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QDir::toNativeSeparators(saved)), qPrintable(QToolTip::text()));
    QCOMPARE(f->ui().Status->text(), status);

    f->ui().Button1->click();
    QCOMPARE(f->edits(), QStringList(5, QString()));
    QVERIFY(runDialog(Lydrano->OpenHeader, u"header.txt"_s)); // in sub, where the save went
    QCOMPARE(f->edits(), SampleLines);
    f->ui().Button1->click();
    QVERIFY(runDialog(Lydrano->OpenHeader, QString()));
    QCOMPARE(f->edits(), QStringList(5, QString())); // the cancelled Open changed nothing

    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    QCOMPARE(QDir(dir().filePath(u"config"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(dir().filePath(u".config"_s)));
    QCOMPARE(qtSettings(), settingsBefore);
}

QTEST_MAIN(tst_WindowFile)
#include "tst_windowfile.moc"
