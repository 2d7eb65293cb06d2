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
// see go.

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "common/Ansi1252.h"
#include "app/Dialogs.h"
#include "app/address/HeaderFile.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

namespace FormLydranoAdresse {
namespace {

const QString FileFilter = QStringLiteral("Header files (*.txt);;All files (*)");

// The file's content, or the box text that says why it cannot be read.
std::variant<QByteArray, QString> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return content;
}

// Writes the whole content or, on failure, leaves an existing file as it was
// (QSaveFile replaces it only on commit); the box text on failure.
std::optional<QString> writeAll(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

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
    const auto content = readAll(path);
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
    const auto lines = HeaderLines::toBytes(texts);
    if (const auto* error = std::get_if<LineError>(&lines)) {
        Dialogs::showFileError(this, QStringLiteral("%1 not saved: %2").arg(path, error->text()));
        return;
    }
    if (const auto error = writeAll(path, HeaderFile::serialize(std::get<AddrLineTexts>(lines))))
        Dialogs::showFileError(this, *error);
}

} // namespace FormLydranoAdresse
