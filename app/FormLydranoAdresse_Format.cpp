// The formatting of the five address lines: the four alignment radio buttons,
// "empty" and "QVT", the typing limit of the edits, and the wiring of the
// window's formatting controls (wireControls).

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "app/Dialogs.h"
#include "address/Alignment.h"
#include "common/Ansi1252.h"
#include "address/DefaultLines.h"

#include <functional>

using namespace lydrano;

namespace FormLydranoAdresse {
namespace {

using address::Alignment::Kind;

// The typing limit of an address edit. An edit by the user (typing, paste,
// drop, delete, undo) may not make the text longer than 24 characters,
// unless it gets no longer than it was (a text set by the program, such as
// the 25 characters Adresse3 starts with, can still be edited and
// shortened), and may not bring in a character that Windows-1252 cannot
// hold; such an edit is taken back at once. Text set by the program is taken
// as it is. (QLineEdit::setMaxLength would cut text set by the program too,
// and a QValidator no longer takes edits back once the program has set a
// text that it would refuse.)
class TypingLimit : public QObject {
public:
    explicit TypingLimit(QLineEdit* edit) : QObject(edit), edit_(edit), last_(edit->text())
    {
        // textEdited comes for the user's edits only, before the textChanged
        // that every change brings: last_ still holds the text before it.
        // After a take-back the edit still announces the edit taken back, so
        // last_ follows the edit's text, not the signal's argument.
        connect(edit, &QLineEdit::textEdited, this, &TypingLimit::check);
        connect(edit, &QLineEdit::textChanged, this, [this] { last_ = edit_->text(); });
    }

private:
    void check(const QString& text)
    {
        const bool tooLong = text.size() > AddrLineCapacity && text.size() > last_.size();
        const bool foreign = !common::Ansi1252::representable(text) && common::Ansi1252::representable(last_);
        if (!tooLong && !foreign)
            return;
        const qsizetype cursor = edit_->cursorPosition() - (text.size() - last_.size());
        edit_->setText(last_);
        edit_->setCursorPosition(int(cursor));
    }

    QLineEdit* edit_;
    QString last_;
};

void writeBack(const std::array<QLineEdit*, AddrLineCount>& edits)
{
    for (int i = 0; i < AddrLineCount; ++i)
        edits[i]->setText(common::Ansi1252::toUnicode(AddrLines[i].str()));
}

// The box that refuses one line; returns after OK.
void showRefusal(Kind kind, int line)
{
    const address::Alignment::Refusal r = address::Alignment::refusal(kind, line);
    windows::Dialogs::showOwnerlessBox(r.text, r.caption, r.warning ? windows::Dialogs::Icon::Warning : windows::Dialogs::Icon::Error);
}

// Unchecks a radio button from code. An auto-exclusive radio button cannot be
// unchecked while it is the checked one of its group, so exclusivity is
// lifted for the moment. Unchecking runs no operation (see wireControls).
void uncheck(QRadioButton* button)
{
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// "Center" and "Right": the full edit texts are checked before anything is
// taken. A refusal judges each line by the text its edit holds when the boxes
// get to that line: a box waits for OK while the window's handlers run, so
// "empty" or typing can shorten the lines still to come. After a refusal the
// radio button is unchecked again.
void centerOrRight(const std::function<address::Alignment::Lines()>& editTexts,
                   const std::array<QLineEdit*, AddrLineCount>& edits, Kind kind, QRadioButton* button)
{
    const address::Alignment::Lines texts = editTexts();
    if (address::Alignment::refusedLines(kind, texts).empty()) {
        AddrLines = address::Alignment::alignLines(kind, address::Alignment::takeLines(texts));
        writeBack(edits);
        return;
    }
    for (int line = 1; line <= AddrLineCount; ++line) {
        if (address::Alignment::refuses(kind, editTexts()[size_t(line - 1)]))
            showRefusal(kind, line);
    }
    uncheck(button);
}

} // namespace

void TLydrano::LinksbuendigClick(QObject*)
{
    AddrLines = address::Alignment::alignLines(Kind::Left, address::Alignment::takeLines(editTexts()));
    writeBack(addressEdits());
}

void TLydrano::EingeruecktClick(QObject*)
{
    const address::Alignment::Lines texts = editTexts();
    AddrLines = address::Alignment::takeLines(texts);
    // The taken lines are judged, each box waiting for OK in line order; the
    // radio button stays checked.
    const std::vector<int> refused = address::Alignment::refusedLines(Kind::Indented, texts);
    for (int line : refused)
        showRefusal(Kind::Indented, line);
    if (!refused.empty())
        return;
    AddrLines = address::Alignment::alignLines(Kind::Indented, AddrLines);
    writeBack(addressEdits());
}

void TLydrano::ZentriertClick(QObject*)
{
    centerOrRight([this] { return editTexts(); }, addressEdits(), Kind::Center, ui_->Zentriert);
}

void TLydrano::RechtsbuendigClick(QObject*)
{
    centerOrRight([this] { return editTexts(); }, addressEdits(), Kind::Right, ui_->Rechtsbuendig);
}

void TLydrano::Button1Click(QObject*)
{
    for (QLineEdit* edit : addressEdits())
        edit->clear();
}

void TLydrano::Button2Click(QObject*)
{
    const auto edits = addressEdits();
    for (int i = 0; i < AddrLineCount; ++i)
        edits[i]->setText(common::Ansi1252::toUnicode(DefaultAddressLines[i]));
}

// Connects the controls of the formatting to their handlers
// and puts the typing limit on the address edits. A radio button runs its
// operation only when it becomes checked (by the user or by code); clicking
// the checked one and unchecking from code run nothing.
void TLydrano::wireControls()
{
    Ui::TLydrano* ui = ui_.get();
    for (QLineEdit* edit : addressEdits())
        new TypingLimit(edit);

    const auto onChecked = [this](QRadioButton* button, void (TLydrano::*handler)(QObject*)) {
        // A button clicked with the mouse or the keyboard asks for no repaint
        // of its own state changes until its click has returned (Qt holds
        // them back to paint once at the end). The refusal boxes wait inside
        // that click, and a radio button clicked meanwhile unchecks this one
        // there too: without a repaint of every change it would go on showing
        // the state it had.
        connect(button, &QRadioButton::toggled, button, qOverload<>(&QWidget::update));
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)(this);
        });
    };
    onChecked(ui->Linksbuendig, &TLydrano::LinksbuendigClick);
    onChecked(ui->Eingerueckt, &TLydrano::EingeruecktClick);
    onChecked(ui->Zentriert, &TLydrano::ZentriertClick);
    onChecked(ui->Rechtsbuendig, &TLydrano::RechtsbuendigClick);

    const auto onClick = [this](QPushButton* button, void (TLydrano::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(this); });
    };
    onClick(ui->Button1, &TLydrano::Button1Click);
    onClick(ui->Button2, &TLydrano::Button2Click);
}

} // namespace FormLydranoAdresse
