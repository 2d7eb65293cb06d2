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
// window.

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "common/Ansi1252.h"
#include "app/Dialogs.h"
#include "app/address/HeaderFileIo.h"

#include <QAction>
#include <QFileDialog>

namespace FormLydranoAdresse {
namespace {

const QString FileFilter = QStringLiteral("Header files (*.txt);;All files (*)");

QAction* makeAction(QWidget* window, const QString& text, QKeySequence::StandardKey key)
{
    auto* action = new QAction(text, window);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    // Some platforms hide the keys in context menus; this menu is where
    // they are learnt.
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

} // namespace

QString chooseHeaderFileByDialog(QWidget* parent, HeaderFileDialog purpose)
{
    if (purpose == HeaderFileDialog::Open)
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open header"), QString(), FileFilter);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save header"), QString(), FileFilter);
}

void TLydrano::wireHeaderFile()
{
    OpenHeader = makeAction(this, QStringLiteral("Open header..."), QKeySequence::Open);
    SaveHeader = makeAction(this, QStringLiteral("Save header..."), QKeySequence::Save);
    connect(OpenHeader, &QAction::triggered, this, [this] { OpenHeaderExecute(this); });
    connect(SaveHeader, &QAction::triggered, this, [this] { SaveHeaderExecute(this); });
    // The group's buttons and radio buttons pass a right click on to the
    // group; the edits keep their own menu.
    ui_->GroupBox4->addAction(OpenHeader);
    ui_->GroupBox4->addAction(SaveHeader);
    ui_->GroupBox4->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TLydrano::OpenHeaderExecute(QObject*)
{
    const QString path = ChooseHeaderFile(this, HeaderFileDialog::Open);
    if (path.isEmpty())
        return;
    const auto content = HeaderFileIo::read(path);
    if (const auto* error = std::get_if<QString>(&content)) {
        Dialogs::showFileError(this, *error);
        return;
    }
    const auto lines = HeaderFile::parse(std::get<QByteArray>(content));
    if (const auto* error = std::get_if<LineError>(&lines)) {
        Dialogs::showFileError(this, path + QStringLiteral(": ") + error->text());
        return;
    }
    const auto edits = addressEdits();
    for (int i = 0; i < AddrLineCount; ++i)
        edits[i]->setText(Ansi1252::toUnicode(std::get<AddrLineTexts>(lines)[i]));
}

void TLydrano::SaveHeaderExecute(QObject*)
{
    const QString path = ChooseHeaderFile(this, HeaderFileDialog::Save);
    if (path.isEmpty())
        return;
    QStringList texts;
    for (const QLineEdit* edit : addressEdits())
        texts.append(edit->text());
    if (const auto refusal = HeaderFileIo::save(path, texts))
        Dialogs::showFileError(this, refusal->message);
}

} // namespace FormLydranoAdresse
