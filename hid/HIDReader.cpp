// The HID window: the registry's tester view and its events. The registry's
// rules are in link/DeviceRegistry.cpp, the command exchange's hand-over
// (SendCommand, MSecDelay) in HIDReader_SendCommand.cpp.

#include "hid/HIDReader.h"

#include "hid/protocol/Reports.h"
#include "ui_HIDReader.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

using namespace lydrano;

namespace HIDReader {

std::array<uint8_t, RxBufferSize> RxBuffer{};
THID_Unit* HID_Unit = nullptr;

namespace {

using platform::HidDevice;

constexpr int ItemHeight = 16;
constexpr int FontPixelSize = 13;

// The window's minimum size is that of the whole window, frame included. Qt
// limits the client area, so the minimum is taken down by the frame of a
// sizable window at 96 dpi: 16 x 38, as around the main window (591 x 547
// outer, 575 x 509 client).
constexpr QSize MinimumWindowSize(450, 500);
constexpr QSize WindowFrame(16, 38);

void applyFormFont(QWidget* form)
{
    QFont font = form->font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(FontPixelSize);
    form->setFont(font);
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Turns the user's mouse clicks on the list into one DevListBoxClick each.
// A press selects the row under the mouse, and the list reports that row
// change while the button is still down; the click runs at the release, once,
// whether the press changed the row or hit the row already selected (which
// restarts the current device's reader, as a click on it does). Presses on
// the empty part of the list select nothing and run nothing.
class ListMouseFilter : public QObject {
public:
    ListMouseFilter(QListWidget* list, std::function<void()> click)
        : QObject(list->viewport()), list_(list), click_(std::move(click))
    {
        list->viewport()->installEventFilter(this);
    }

    bool buttonDown() const { return buttonDown_; }
    void noteRowChange() { rowChanged_ = true; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            buttonDown_ = true;
            rowChanged_ = false;
            pressedRow_ = rowUnder(event);
            break;
        case QEvent::MouseButtonRelease:
            // Runs before the list sees the release; in single selection the
            // release selects nothing, so the selection is final here.
            if (buttonDown_) {
                buttonDown_ = false;
                if (rowChanged_ || (pressedRow_ >= 0 && rowUnder(event) == pressedRow_))
                    click_();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    int rowUnder(QEvent* event) const
    {
        return list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
    }

    QListWidget* list_;
    std::function<void()> click_;
    bool buttonDown_ = false;
    bool rowChanged_ = false;
    int pressedRow_ = -1;
};

} // namespace

THID_Unit::THID_Unit(std::unique_ptr<platform::Backend> backend, QWidget* parent)
    : QWidget(parent, Qt::Window), DeviceRegistry(std::move(backend)), ui_(std::make_unique<Ui::THID_Unit>())
{
    // A diagnostic view beside the main window: it must not keep the program
    // running once the main window has been closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    HidCtl->onDeviceChange = [this](platform::HidController* sender) { HidCtlDeviceChange(sender); };
    setReportHandler([this](HidDevice* device, uint8_t reportId, const uint8_t* bytes, uint16_t size) {
        ShowRead(device, reportId, bytes, size);
    });
    makeControls();
}

void THID_Unit::makeControls()
{
    ui_->setupUi(this);
    DevListBox = ui_->DevListBox;
    Label1 = ui_->Label1;
    applyFormFont(this);
    setMinimumSize(MinimumWindowSize - WindowFrame);
    centreOnScreen(this);

    // The list's row-change signal carries the user's changes only: every
    // selection this unit makes from code is made under a signal blocker.
    // Mouse clicks are taken in at the release (ListMouseFilter), key presses
    // at the row change.
    auto* mouse = new ListMouseFilter(DevListBox, [this] { DevListBoxClick(DevListBox); });
    connect(DevListBox, &QListWidget::currentRowChanged, this, [this, mouse] {
        if (mouse->buttonDown())
            mouse->noteRowChange();
        else
            DevListBoxClick(DevListBox);
    });
}

THID_Unit::~THID_Unit()
{
    disconnect(DevListBox, nullptr, this, nullptr);
    shutDown(); // every reader stops while the window is still whole
    if (HID_Unit == this)
        HID_Unit = nullptr;
}

void THID_Unit::HidCtlDeviceChange(QObject*)
{
    switch (beginRebuild()) {
    case Change::Skipped:
        return;
    case Change::CurrentGone:
        raiseOnError();
        break;
    case Change::Rebuild:
        break;
    }
    rebuild();
    fillList();
    if (OnChangeList)
        OnChangeList(this); // the subscriber's failures are its caller's
}

void THID_Unit::raiseOnError()
{
    if (!OnError)
        return;
    try {
        OnError(this);
    } catch (...) {
        // The subscriber's failure does not stop the rebuild.
    }
}

void THID_Unit::fillList()
{
    {
        const QSignalBlocker blocker(DevListBox);
        DevListBox->clear();
    }
    // All rows in one insertion, then their size and flags, so that the view
    // lays out the new rows once rather than once for each.
    DevListBox->addItems(rowTexts());
    for (int row = 0; row < rowCount(); ++row) {
        QListWidgetItem* item = DevListBox->item(row);
        item->setSizeHint(QSize(0, ItemHeight));
        if (!opened(row)) // a device that could not be opened: shown, not selectable
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
}

bool THID_Unit::SelectDevice(const QString& name)
{
    try {
        const int row = rowOf(name);
        if (row < 0)
            return false;
        {
            const QSignalBlocker blocker(DevListBox);
            DevListBox->setCurrentRow(row); // single selection: selects it alone
        }
        DevListBoxClick(DevListBox);
        return true;
    } catch (...) {
        // A failure during the search means no device was made current.
    }
    return false;
}

void THID_Unit::DevListBoxClick(QObject*)
{
    const QList<QListWidgetItem*> selected = DevListBox->selectedItems();
    makeCurrent(selected.isEmpty() ? -1 : DevListBox->row(selected.first()));
}

void THID_Unit::ShowRead(HidDevice*, uint8_t, const uint8_t* Data, uint16_t Size)
{
    // Copies what the report holds and what fits; RxPos stops at the end of
    // RxBuffer (200001) and is never set back (see appendReportPayload).
    const std::span<const uint8_t> report(Data, Data ? Size : 0);
    RxPos = protocol::appendReportPayload(report, RxBuffer, RxPos);
}

void THID_Unit::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void THID_Unit::showEvent(QShowEvent* event)
{
    // Sized to its text when the window is first shown: measuring the text
    // loads the window's font, which nothing needs while the window is hidden.
    if (!labelSized_) {
        Label1->adjustSize();
        labelSized_ = true;
    }
    QWidget::showEvent(event);
}

void THID_Unit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // As designed, the list is as wide as the client area, its frame one
    // pixel outside on the left.
    DevListBox->setGeometry(DevListBox->x(), DevListBox->y(), width(), DevListBox->height());
}

} // namespace HIDReader
