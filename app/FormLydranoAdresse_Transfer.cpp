// The read and the write of the address header, Cancel, the hand-over of the
// response frame (HID_Empfang) and its check (Checkin).
//
// Each operation runs inside its button's click handler and waits by pumping
// events, so Cancel, closing, list clicks, the formatting buttons, device
// changes and even a second operation can run in the middle of one; the
// unit-level flags carry what they change to the waiting operation. Which
// running exchange a Cancel stops, and where, is decided by their waiter
// (hid/link/CancellableWaiter.h); this file shows the operations, in buttons
// and status texts. A cancelled read takes no lines.

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "hid/HIDReader.h"
#include "hid/link/CancellableWaiter.h"
#include "hid/link/MessagePump.h"
#include "hid/protocol/ResponseFrame.h"
#include "address/AddressBlock.h"
#include "common/Ansi1252.h"
#include "app/resources/Strings.h"

#include "app/TimeText.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <stdexcept>

using namespace lydrano;

namespace FormLydranoAdresse {
namespace {

// Operations can nest, each costing stack: at most this many run at once; a
// click that would start one more does nothing. Three levels is more than a
// user gets to by Cancel and a new click while each one is still busy.
constexpr int MaxRunningOperations = 3;

// The running reads and writes, which Cancel and closing (CancelRequested)
// stop.
link::Cancellation Operations{CancelRequested, MaxRunningOperations};

// Enables or disables one of the three transfer buttons. A button that holds
// the focus when it is disabled leaves the focus with the window itself (Qt
// would pass it on to the next control, such as "empty", which a Space would
// then press), so that keys typed during and after the operation reach the
// window: that is how Ctrl+Alt+D opens the HID window after a transfer or a
// Cancel.
void setButtonEnabled(QWidget* window, QWidget* button, bool enabled)
{
    if (!enabled && window->focusWidget() == button)
        window->setFocus(Qt::OtherFocusReason);
    button->setEnabled(enabled);
}

void setBusy(QWidget* window, Ui::TLydrano* ui)
{
    setButtonEnabled(window, ui->Adresse_lesen, false);
    setButtonEnabled(window, ui->Adresse_schreiben, false);
}

// The order is part of the contract: Cancel first, then read, then write.
void restoreIdle(QWidget* window, Ui::TLydrano* ui)
{
    setButtonEnabled(window, ui->ButtonAbbruch, false);
    setButtonEnabled(window, ui->Adresse_lesen, true);
    setButtonEnabled(window, ui->Adresse_schreiben, true);
}

bool answered(TLydrano* window, uint16_t command)
{
    return ResponseReady && window->Checkin() && ResponseCommand == command;
}

// Makes the chosen instrument current. When that fails the operation ends
// here with " Error !", for the read and the write alike, and sends nothing.
bool selectInstrument(QWidget* window, Ui::TLydrano* ui, HIDReader::THID_Unit* unit)
{
    if (unit->SelectDevice(SelectedDevice))
        return true;
    ui->Status->setText(QStringLiteral(" Error !"));
    restoreIdle(window, ui);
    unit->ReleaseDevice();
    return false;
}

// The common end of an operation after its exchange.
void endOperation(QWidget* window, Ui::TLydrano* ui, HIDReader::THID_Unit* unit)
{
    restoreIdle(window, ui);
    link::MessagePump::processPending();
    unit->ReleaseDevice();
}

} // namespace

void TLydrano::wireTransfer()
{
    Ui::TLydrano* ui = ui_.get();
    connect(ui->Adresse_lesen, &QPushButton::clicked, this, [this] { Adresse_lesenClick(this); });
    connect(ui->Adresse_schreiben, &QPushButton::clicked, this, [this] { Adresse_schreibenClick(this); });
    connect(ui->ButtonAbbruch, &QPushButton::clicked, this, [this] { ButtonAbbruchClick(this); });
}

void TLydrano::Adresse_lesenClick(QObject*)
{
    if (!Operations.roomForOneMore())
        return;
    Ui::TLydrano* ui = ui_.get();
    setBusy(this, ui);
    link::CancellableWaiter op(Operations); // clears CancelRequested
    setButtonEnabled(this, ui->ButtonAbbruch, true);
    ui->Status->setText(windows::Strings::load(windows::Strings::Id::ReadAddress));
    link::MessagePump::processPending();
    RecvBuf.fill(0);

    HIDReader::THID_Unit* unit = HIDReader::HID_Unit;
    if (!selectInstrument(this, ui, unit))
        return;
    ResponseReady = false;
    unit->SendCommand(CMD_READ_ADDRESS, SendBuf, 0, op);
    // The exchange has delivered its frame, if any; a Cancel before this
    // point came before the frame, and the read then takes no lines.
    const bool cancelledBeforeFrame = op.cancelled();
    op.waitUntil(ResponseReady);

    if (!cancelledBeforeFrame && answered(this, CMD_READ_ADDRESS)) {
        ui->Status->setText(QStringLiteral(" OK "));
        const address::AddressBlock::Decoded d = address::AddressBlock::decode(RecvBuf);
        const auto edits = addressEdits();
        for (int i = 0; i < AddrLineCount; ++i) {
            AddrLines[i] = d.lines[i];
            edits[i]->setText(common::Ansi1252::toUnicode(d.lines[i]));
        }
        if (d.center)
            ZentriertClick(this);
        if (d.right)
            RechtsbuendigClick(this);
    } else {
        ui->Status->setText(QStringLiteral(" Error !"));
    }
    endOperation(this, ui, unit);
}

void TLydrano::Adresse_schreibenClick(QObject*)
{
    if (!Operations.roomForOneMore())
        return;
    Ui::TLydrano* ui = ui_.get();
    setBusy(this, ui);
    // Cleared before the first message pass, which may already handle a
    // Cancel: from the moment the write started, no Cancel is lost.
    link::CancellableWaiter op(Operations);
    setButtonEnabled(this, ui->ButtonAbbruch, true);
    ui->Status->setText(windows::Strings::load(windows::Strings::Id::SendAddress));
    link::MessagePump::processPending();

    HIDReader::THID_Unit* unit = HIDReader::HID_Unit;
    if (!selectInstrument(this, ui, unit))
        return;
    RecvBuf.fill(0);
    link::MessagePump::processPending();

    const address::AddressBlock::Lines texts = editTexts();
    const address::AddressBlock::Mark mark =
        address::AddressBlock::writeMark(SelectedDevice, ui->Rechtsbuendig->isChecked(), ui->Zentriert->isChecked());
    AddrLines = address::AddressBlock::writeLines(texts, mark);
    const auto payload = address::AddressBlock::encode(AddrLines);
    std::copy(payload.begin(), payload.end(), SendBuf.begin()); // bytes 0..125; the rest untouched

    ResponseReady = false;
    unit->SendCommand(CMD_WRITE_ADDRESS, SendBuf, address::AddressBlock::WritePayloadSize / 2, op);
    op.waitUntil(ResponseReady);

    // A cancelled write still says what the instrument answered: a frame
    // that came complete means the lines are stored.
    ui->Status->setText(answered(this, CMD_WRITE_ADDRESS) ? QStringLiteral(" OK ") : QStringLiteral(" Fehler !"));
    endOperation(this, ui, unit);
}

void TLydrano::ButtonAbbruchClick(QObject*)
{
    CancelRequested = true;
    restoreIdle(this, ui_.get());
}

// Takes the frame of HID_Unit over into RecvBuf. A frame longer than RecvBuf
// is refused with an exception thrown back into the exchange that raised
// OnData, which then delivers its error frame instead; nothing is copied and
// ResponseReady is left alone.
void TLydrano::HID_Empfang(QObject*)
{
    const HIDReader::THID_Unit* unit = HIDReader::HID_Unit;
    const int32_t length = unit->FrameLength;
    if (length <= 0) // no frame (a negative length is no frame either)
        return;
    if (length > BufSize)
        throw std::length_error("response frame longer than RecvBuf");
    RecvBuf.fill(0);
    ui_->Text_Datum->setText(windows::TimeText::longTime(QLocale::system(), QTime::currentTime()));
    std::copy_n(unit->Frame.begin(), length, RecvBuf.begin());
    ResponseReady = true;
}

bool TLydrano::Checkin()
{
    const protocol::FrameCheck check = protocol::checkFrame(RecvBuf);
    ResponseCommand = check.command;
    return check.valid;
}

} // namespace FormLydranoAdresse
