// The header file in the window: "Open header..." and "Save header...", in
// the context menu of the address group and on Ctrl+O and Ctrl+S. The file
// is the one lydrano-address reads and writes (HeaderFile).
//
// Save writes the edit texts as they stand, leading and trailing blanks
// included, so that opening the file gives back exactly the edits that were
// saved. The instrument gets the same lines either way: a write, the window's
// or `lydrano-address write --file`, removes trailing blanks itself. A line
// the file cannot hold (more than 24 characters, as Adresse3's start text, a
// control character from a read) is refused with its line and column, and
// nothing is written: cutting it would lose letters that the user does not
// see go. A save that fails keeps the old file; Open takes a regular file of
// at most a few KiB only (HeaderFileIo), so that no path can freeze the
// window. A save that worked is confirmed by a tooltip for a few seconds,
// so that the status label keeps the result of the last transfer.
//
// The dialog starts in the folder of the last file opened or saved in this
// run, at first in the user's documents folder. The program keeps no
// settings, and the dialog leaves none (app/platform/FileDialog.h).

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "common/Ansi1252.h"
#include "app/Dialogs.h"
#include "address/HeaderFileIo.h"
#include "app/platform/FileDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QToolTip>

using namespace lydrano;

namespace FormLydranoAdresse {
namespace {

constexpr int SavedTipMs = 4000;

// The folder of a file the user chose, for the next dialog.
void rememberFolder(const QString& path)
{
    HeaderFileFolder = QFileInfo(path).absolutePath();
}

QAction* makeAction(QWidget* window, const QString& text, const QString& tip, QKeySequence::StandardKey key)
{
    auto* action = new QAction(text, window);
    action->setToolTip(tip);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    // Some platforms hide the keys in context menus; this menu is where
    // they are learnt.
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

} // namespace

QString headerFileStartFolder()
{
    if (!HeaderFileFolder.isEmpty() && QFileInfo(HeaderFileFolder).isDir())
        return HeaderFileFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString chooseHeaderFileByDialog(QWidget* parent, HeaderFileDialog purpose)
{
    const bool save = purpose == HeaderFileDialog::Save;
    return windows::askForFile(parent, {.title = save ? QStringLiteral("Save header") : QStringLiteral("Open header"),
                               .folder = headerFileStartFolder(),
                               .save = save,
                               .filterName = QStringLiteral("Header files"),
                               .pattern = QStringLiteral("*.txt"),
                               .suffix = QStringLiteral("txt")});
}

void TLydrano::wireHeaderFile()
{
    OpenHeader = makeAction(this, QStringLiteral("Open header..."),
                            QStringLiteral("Puts the five lines of a header file into the edits (Ctrl+O)"),
                            QKeySequence::Open);
    SaveHeader = makeAction(this, QStringLiteral("Save header..."),
                            QStringLiteral("Saves the five edits into a header file (Ctrl+S)"), QKeySequence::Save);
    connect(OpenHeader, &QAction::triggered, this, [this] { OpenHeaderExecute(this); });
    connect(SaveHeader, &QAction::triggered, this, [this] { SaveHeaderExecute(this); });
    // The group's buttons and radio buttons pass a right click on to the
    // group; the edits keep their own menu. The menu shows the actions' tips.
    addAction(OpenHeader);
    addAction(SaveHeader);
    QGroupBox* group = ui_->GroupBox4;
    group->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(group, &QWidget::customContextMenuRequested, this, [this, group](const QPoint& at) {
        QMenu menu(this);
        menu.setToolTipsVisible(true);
        menu.addActions({OpenHeader, SaveHeader});
        menu.exec(group->mapToGlobal(at));
    });
}


void TLydrano::OpenHeaderExecute(QObject*)
{
    const QString path = ChooseHeaderFile(this, HeaderFileDialog::Open);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    const auto content = address::HeaderFileIo::read(path);
    if (const auto* error = std::get_if<QString>(&content)) {
        windows::Dialogs::showFileError(this, *error);
        return;
    }
    const auto lines = address::HeaderFile::parse(std::get<QByteArray>(content));
    if (const auto* error = std::get_if<LineError>(&lines)) {
        windows::Dialogs::showFileError(this, path + QStringLiteral(": ") + error->text());
        return;
    }
    const auto edits = addressEdits();
    for (int i = 0; i < AddrLineCount; ++i)
        edits[i]->setText(common::Ansi1252::toUnicode(std::get<AddrLineTexts>(lines)[i]));
}

void TLydrano::SaveHeaderExecute(QObject*)
{
    const QString path = ChooseHeaderFile(this, HeaderFileDialog::Save);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    QStringList texts;
    for (const QLineEdit* edit : addressEdits())
        texts.append(edit->text());
    if (const auto refusal = address::HeaderFileIo::save(path, texts)) {
        windows::Dialogs::showFileError(this, refusal->message);
        return;
    }
    QWidget* group = ui_->GroupBox4;
    QToolTip::showText(group->mapToGlobal(QPoint(0, group->height())),
                       QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), group, {}, SavedTipMs);
}

} // namespace FormLydranoAdresse
