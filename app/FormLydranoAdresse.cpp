// The main window: start-up, the device list, the key that opens the HID
// window, closing. The unit-level state shared by all handlers is defined here.

#include "app/FormLydranoAdresse.h"
#include "ui_FormLydranoAdresse.h"

#include "app/ActivationFallback.h"
#include "app/Dialogs.h"
#include "app/ElasticForm.h"
#include "app/GroupBoxStyle.h"
#include "app/LayoutPalette.h"
#include "app/Pictures.h"
#include "app/platform/FixedPitchFont.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "app/UnopenedText.h"
#include "common/Ansi1252.h"
#include "app/resources/Strings.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

using namespace lydrano;

namespace FormLydranoAdresse {

TLydrano* Lydrano = nullptr;
QString SelectedDevice;
bool FirstActivation = false;
std::array<uint8_t, BufSize> SendBuf{};
std::array<uint8_t, BufSize> RecvBuf{};
AddrLineSet AddrLines{};
bool ResponseReady = false;
bool CancelRequested = false;
int32_t ResponseCommand = 0;
HeaderFileChooser ChooseHeaderFile = chooseHeaderFileByDialog;
QString HeaderFileFolder;

void resetUnitState()
{
    SelectedDevice.clear();
    FirstActivation = false;
    SendBuf.fill(0);
    RecvBuf.fill(0);
    AddrLines = {};
    ResponseReady = false;
    CancelRequested = false;
    ResponseCommand = 0;
    ChooseHeaderFile = chooseHeaderFileByDialog;
    HeaderFileFolder.clear();
}

namespace {

using HIDReader::HID_Unit;

// The faces of the window layout and what stands in for them. "Arial" is
// asked for by name only: where it is missing, the font configuration maps
// it to a face of the same metrics (a style hint would bypass that mapping).
// The Windows sans faces MS Sans Serif and System are bitmap fonts, which do
// not scale; Microsoft Sans Serif is their outline twin, Arial the stand-in
// where neither is installed.
enum class Face {
    Arial,       // window, group boxes, radio buttons
    MsSansSerif, // date and status labels
    System,      // push buttons
    Fixedsys,    // the address edits: fixed pitch, since alignment is made with blanks
};

QFont designFont(Face face, int pixelSize, bool bold)
{
    QFont font;
    switch (face) {
    case Face::Arial:
        font.setFamilies({QStringLiteral("Arial")});
        break;
    case Face::MsSansSerif:
    case Face::System: {
        // Asked once: each question goes through the font configuration's
        // substitution rules.
        static const QString outline = QStringLiteral("Microsoft Sans Serif");
        static const bool outlineInstalled = QFontDatabase::hasFamily(outline);
        font.setFamilies({outlineInstalled ? outline : QStringLiteral("Arial")});
        break;
    }
    case Face::Fixedsys:
        font.setFamilies(windows::fixedPitchFamilies());
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        break;
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The fonts of the layout at design size, set on every control inside the
// white panel, each through elastic at the window's scale, so that each
// control gets its font once, at its final size. The controls come before
// the window, whose font then passes to the few without one of their own.
void applyDesignFonts(ElasticForm* elastic, QWidget* window, Ui::TLydrano* ui)
{
    const QFont arial = designFont(Face::Arial, 12, false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->GroupBox1, ui->GroupBox4, ui->Ausrichtung, ui->Linksbuendig,
                                                      ui->Eingerueckt, ui->Zentriert, ui->Rechtsbuendig, ui->ListBox1})
        elastic->setDesignFont(w, arial);
    elastic->setDesignFont(ui->Text_Datum, designFont(Face::MsSansSerif, 11, true));
    elastic->setDesignFont(ui->Status, designFont(Face::MsSansSerif, 16, true));
    // The longest text an edit is given is Adresse3's start line of 25 characters.
    for (QLineEdit* edit : {ui->Adresse1, ui->Adresse2, ui->Adresse3, ui->Adresse4, ui->Adresse5}) {
        elastic->setDesignFont(edit, designFont(Face::Fixedsys, 13, false));
        elastic->setColumns(edit, AddrLineCapacity + 1);
    }
    for (QPushButton* button :
         {ui->Adresse_lesen, ui->Adresse_schreiben, ui->ButtonAbbruch, ui->Button1, ui->Button2})
        elastic->setDesignFont(button, designFont(Face::System, 13, true));
    elastic->setDesignFont(window, arial);
}

// The group boxes are drawn as on Windows by a style of their own (a style
// sheet would make every control below it go through Qt's slow style sheet
// style); the style lives as long as the window, whose child it is.
void applyGroupBoxStyle(QWidget* window, Ui::TLydrano* ui)
{
    auto* groupBoxStyle = new windows::GroupBoxStyle;
    groupBoxStyle->setParent(window);
    for (QGroupBox* box : {ui->GroupBox1, ui->GroupBox4, ui->Ausrichtung})
        box->setStyle(groupBoxStyle);
}

// The exit picture is drawn on magenta, which stands for "transparent".
QIcon exitIcon()
{
    QPixmap picture = windows::Pictures::load("exit.png");
    picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(picture);
}

void applyPictures(Ui::TLydrano* ui)
{
    ui->Image1->setPixmap(windows::Pictures::load("logo.png"));
    ui->SpeedButtonExit->setIcon(exitIcon());
}

// The names a screen reader announces. Without them each edit would be
// announced by its group's title, all five alike, and the list and the exit
// button, which show no text, by nothing. The radio buttons stand in their
// frame "Alignment" and are announced inside it.
void nameForScreenReaders(Ui::TLydrano* ui)
{
    const std::array<QLineEdit*, 5> edits{ui->Adresse1, ui->Adresse2, ui->Adresse3, ui->Adresse4, ui->Adresse5};
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setAccessibleName(QStringLiteral("Line %1").arg(i + 1));
    ui->ListBox1->setAccessibleName(QStringLiteral("Instruments"));
    ui->SpeedButtonExit->setAccessibleName(QStringLiteral("Exit"));
    // A group box inside another would be named by the outer one's title.
    ui->Ausrichtung->setAccessibleName(ui->Ausrichtung->title());
}

// Rows of the device list are 15 pixels high at the design font of 12 pixels
// and grow with the font when the window is scaled.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int px = option.font.pixelSize() > 0 ? option.font.pixelSize() : 12;
        size.setHeight((15 * px + 6) / 12);
        return size;
    }
};

} // namespace

TLydrano::TLydrano(QWidget* parent, Build build) : QWidget(parent), ui_(std::make_unique<Ui::TLydrano>())
{
    if (build == Build::Now)
        makeControls();
}

void TLydrano::makeControls()
{
    if (controlsMade_)
        return;
    controlsMade_ = true;
    ui_->setupUi(this);
    // Set on the window, the layout's colours pass to every control on it;
    // the boxes and dialogs keep the desktop's.
    setPalette(windows::layoutPalette());
    applyGroupBoxStyle(this, ui_.get());
    applyPictures(ui_.get());
    nameForScreenReaders(ui_.get());
    ui_->ListBox1->setItemDelegate(new FixedRowDelegate(ui_->ListBox1));
    // A click on the window's background gives the keyboard focus to the
    // window itself, where Ctrl+Alt+D is taken (FormKeyDown).
    setFocusPolicy(Qt::ClickFocus);

    ElasticForm1 = new ElasticForm(this);
    ElasticForm1->scaleToScreen();
    applyDesignFonts(ElasticForm1, this, ui_.get());
    // Only now, with the fonts final: an edit lays its text out again at
    // every change of its font, loading that font and shaping the text anew.
    using windows::Strings::Id;
    constexpr std::array<Id, AddrLineCount> startLines{Id::StartLine1, Id::StartLine2, Id::StartLine3,
                                                       Id::StartLine4, Id::StartLine5};
    const auto edits = addressEdits();
    for (int i = 0; i < AddrLineCount; ++i)
        edits[i]->setText(windows::Strings::load(startLines[i]));

    wireControls();
    wireTransfer();
    wireWindowControls();
    wireHeaderFile();
}

TLydrano::~TLydrano() = default;

void TLydrano::wireWindowControls()
{
    // itemSelectionChanged comes for the user's changes only: the window's
    // own changes of the list (Update_HID) block the list's signals.
    connect(ui_->ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(ui_->ListBox1); });
    connect(ui_->SpeedButtonExit, &QToolButton::clicked, this, [this] { SpeedButtonExitClick(ui_->SpeedButtonExit); });
}

void TLydrano::showMainWindow()
{
    // Controls not made yet are made in the first pass of FormShow's wait.
    if (!controlsMade_)
        QMetaObject::invokeMethod(this, &TLydrano::makeControls, Qt::QueuedConnection);
    FormShow(this);
    const QScreen* screen = this->screen();
    if (screen)
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()).topLeft());
    show();
    raise();
    activateWindow();
    // Where the compositor may leave the window inactive (Wayland).
    windows::ActivationFallback::afterFirstExposure(this, [this] { FormActivate(this); });
}

void TLydrano::FormShow(QObject*)
{
    SendBuf.fill(0);
    // The HID window's first device scan runs in this wait; nothing is
    // subscribed to its list changes yet, so the device list stays empty.
    MSecDelay(500);
    HID_Unit->OnData = hid::TNotifyEvent(this, &TLydrano::HID_Empfang);
    HID_Unit->OnError = hid::TNotifyEvent(this, &TLydrano::HIDError);
    setWindowTitle(windows::Strings::load(windows::Strings::Id::Title) + QStringLiteral("    ") + SelectedDevice);
    FirstActivation = true;
}

void TLydrano::FormActivate(QObject*)
{
    if (!FirstActivation)
        return;
    // Cleared before the rebuild: its "No connected device found!" box
    // activates this window again when it closes, and that activation must
    // not run the first one a second time.
    FirstActivation = false;
    HID_Unit->OnChangeList = hid::TNotifyEvent(this, &TLydrano::Update_HID);
    HID_Unit->HidCtlDeviceChange(this); // raises OnChangeList -> Update_HID
}

void TLydrano::Update_HID(QObject*)
{
    SelectedDevice.clear();
    QListWidget* list = ui_->ListBox1;
    {
        const QSignalBlocker fromCode(list);
        list->clear();
        // Each entry goes to the top: the list shows MatchingDevices reversed.
        for (const QString& name : QStringList(HID_Unit->MatchingDevices))
            list->insertItem(0, name);
        if (list->count() > 0)
            list->setCurrentRow(0);
    }
    if (list->count() == 0) {
        // An instrument that is there but could not be opened (on Linux, a
        // hidraw node without access for this user) is named, with the fix:
        // "No connected device found!" would be false and leave no way on.
        const auto& unopened = HID_Unit->UnopenedInstruments;
        windows::Dialogs::showDeviceError(this, unopened.isEmpty() ? QStringLiteral("No connected device found!")
                                                          : windows::unopenedInstrumentsText(unopened));
        return;
    }
    SelectedDevice = list->item(0)->text();
}

void TLydrano::ListBox1Click(QObject*)
{
    // The list keeps one entry selected while it has any (SingleSelectionList):
    // nothing is chosen only when it is empty.
    const QList<QListWidgetItem*> selected = ui_->ListBox1->selectedItems();
    SelectedDevice = selected.isEmpty() ? QString() : selected.first()->text();
}

void TLydrano::HIDError(QObject*)
{
    windows::Dialogs::showDeviceError(this, QStringLiteral("USB Error"));
    link::MessagePump::processPending();
    link::MessagePump::processPending();
}

void TLydrano::FormKeyDown(QObject*, int key, Qt::KeyboardModifiers modifiers)
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((modifiers & held) != (Qt::ControlModifier | Qt::AltModifier) || key != Qt::Key_D)
        return;
    HID_Unit->show();
    HID_Unit->raise();
    HID_Unit->activateWindow();
}

void TLydrano::SpeedButtonExitClick(QObject*)
{
    close();
}

void TLydrano::FormClose(QObject*)
{
    CancelRequested = true;
}

void TLydrano::MSecDelay(uint16_t ms)
{
    link::MessagePump::msecDelay(ms);
}

bool TLydrano::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Run after the activation is complete, so that a box the first
        // activation shows does not run inside the window system's activation.
        QMetaObject::invokeMethod(this, [this] { FormActivate(this); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TLydrano::keyPressEvent(QKeyEvent* event)
{
    // Keys typed into a control that it does not use come up to the window
    // too; only keys for the window itself (no control focused) count.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this)
        FormKeyDown(this, event->key(), event->modifiers());
    QWidget::keyPressEvent(event);
}

void TLydrano::focusInEvent(QFocusEvent* event)
{
    // The window holds the focus itself after a transfer or a click on its
    // background. When it gets the focus back because it was activated, no
    // control had it: the focus goes to the first tab stop, as at start.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        ui_->Adresse1->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    QWidget::focusInEvent(event);
}

void TLydrano::closeEvent(QCloseEvent* event)
{
    FormClose(this);
    event->accept();
}

std::array<QLineEdit*, AddrLineCount> TLydrano::addressEdits() const
{
    return {ui_->Adresse1, ui_->Adresse2, ui_->Adresse3, ui_->Adresse4, ui_->Adresse5};
}

AddrLineTexts TLydrano::editTexts() const
{
    AddrLineTexts texts;
    const auto edits = addressEdits();
    for (int i = 0; i < AddrLineCount; ++i)
        texts[i] = common::Ansi1252::fromUnicode(edits[i]->text());
    return texts;
}

} // namespace FormLydranoAdresse
