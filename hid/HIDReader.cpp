// The HID window's device registry and tester view. The command exchange
// (SendCommand, MSecDelay) is in HIDReader_SendCommand.cpp.

#include "HIDReader.h"

#include "DeviceDisplayName.h"
#include "protocol/InstrumentIds.h"
#include "protocol/Reports.h"
#include "ui_HIDReader.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

namespace HIDReader {

std::array<uint8_t, RxBufferSize> RxBuffer{};
THID_Unit* HID_Unit = nullptr;

namespace {

using hidplatform::HidDevice;

// Input reports the driver keeps for each listed device, on each of its handles.
constexpr int InputQueueLength = 128;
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

int appendReportPayload(std::span<const uint8_t> data, std::span<uint8_t> buffer, int pos)
{
    if (pos < 0 || static_cast<size_t>(pos) >= buffer.size())
        return pos;
    const std::span<const uint8_t> payload = hidprotocol::readReportData(data).payload;
    const size_t n = std::min(payload.size(), buffer.size() - static_cast<size_t>(pos));
    std::copy_n(payload.begin(), n, buffer.begin() + pos);
    return pos + static_cast<int>(n);
}

THID_Unit::THID_Unit(std::unique_ptr<hidplatform::Backend> backend, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::THID_Unit>())
{
    ui_->setupUi(this);
    DevListBox = ui_->DevListBox;
    Label1 = ui_->Label1;
    applyFormFont(this);
    Label1->adjustSize();
    setMinimumSize(MinimumWindowSize - WindowFrame);
    // A diagnostic view beside the main window: it must not keep the program
    // running once the main window has been closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    centreOnScreen(this);

    HidCtl = new hidplatform::HidController(std::move(backend), this);
    HidCtl->onDeviceChange = [this](hidplatform::HidController* sender) { HidCtlDeviceChange(sender); };
    HidCtl->setOnDeviceData(showReadHandler());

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
    HidCtl->onDeviceChange = nullptr;
    HidCtl->setOnDeviceData(nullptr);
    CurrentDevice = nullptr;
    // Every reader stops here, while the controller (a child of the window,
    // deleted after this body) is still there to take its devices back.
    destroyDeviceObjects();
    if (HID_Unit == this)
        HID_Unit = nullptr;
}

void THID_Unit::HidCtlDeviceChange(QObject*)
{
    if (CurrentDevice) {
        // A transfer may be talking to it: keep every device object as it is.
        if (CurrentDevice->pluggedIn())
            return;
        // Cleared before the event: a rebuild nested in the subscriber's
        // dialog must not report the same loss again.
        CurrentDevice = nullptr;
        if (OnError) {
            try {
                OnError(this);
            } catch (...) {
                // The subscriber's failure does not stop the rebuild.
            }
        }
    }

    MatchingDevices.clear();
    UnopenedInstruments.clear();
    destroyDeviceObjects();
    {
        const QSignalBlocker blocker(DevListBox);
        DevListBox->clear();
    }

    while (std::unique_ptr<HidDevice> device = HidCtl->checkOutNext()) {
        auto* item = new QListWidgetItem(DeviceDisplayName(*device));
        item->setSizeHint(QSize(0, ItemHeight));
        DevListBox->addItem(item);
        if (isInstrument(device->vendorId(), device->productId()))
            MatchingDevices.append(item->text());
        device->setNumInputBuffers(InputQueueLength);
        device->setNumOverlappedBuffers(InputQueueLength);
        devices_.push_back(std::move(device)); // attached to the item of the same row
    }
    listUnopenedDevices();

    if (OnChangeList)
        OnChangeList(this); // the subscriber's failures are its caller's
}

QString THID_Unit::DeviceDisplayName(const HidDevice& device) const
{
    return deviceDisplayName(device.vendorId(), device.productId(), device.productName(), device.serialNumber());
}

bool THID_Unit::SelectDevice(const QString& name)
{
    try {
        for (int row = 0; row < DevListBox->count(); ++row) {
            if (DevListBox->item(row)->text() != name)
                continue;
            {
                const QSignalBlocker blocker(DevListBox);
                DevListBox->setCurrentRow(row); // single selection: selects it alone
            }
            DevListBoxClick(DevListBox);
            return true;
        }
    } catch (...) {
        // A failure during the search means no device was made current.
    }
    return false;
}

void THID_Unit::ReleaseDevice()
{
    CurrentDevice = nullptr;
}

void THID_Unit::DevListBoxClick(QObject*)
{
    if (CurrentDevice)
        CurrentDevice->setOnData(nullptr); // stops its reader; it stays silent until armed again
    CurrentDevice = nullptr;

    const QList<QListWidgetItem*> selected = DevListBox->selectedItems();
    if (selected.isEmpty())
        return;
    HidDevice* device = deviceAt(DevListBox->row(selected.first()));
    if (!device)
        return;
    device->setOnData(showReadHandler());
    CurrentDevice = device;
}

void THID_Unit::ShowRead(HidDevice*, uint8_t, const uint8_t* Data, uint16_t Size)
{
    // Copies what the report holds and what fits; RxPos stops at the end of
    // RxBuffer (200001) and is never set back (see appendReportPayload).
    const std::span<const uint8_t> report(Data, Data ? Size : 0);
    RxPos = appendReportPayload(report, RxBuffer, RxPos);
}

// A device that is there but could not be opened (on Linux mostly a hidraw
// node this user has no access to) is shown, marked, rather than left out:
// the tester would otherwise hide the very device the user is looking for.
// The item has no device object and cannot be selected.
void THID_Unit::listUnopenedDevices()
{
    for (const auto& refused : HidCtl->refusedDevices()) {
        const hidplatform::DeviceInfo& info = refused.info;
        const QString name = deviceDisplayName(info.vendorId, info.productId, info.product, info.serial);
        auto* item = new QListWidgetItem(unopenedItemText(name, refused.failure));
        item->setSizeHint(QSize(0, ItemHeight));
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        DevListBox->addItem(item);
        if (isInstrument(info.vendorId, info.productId))
            UnopenedInstruments.append({name, refused.failure});
    }
}

HidDevice* THID_Unit::deviceAt(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < devices_.size() ? devices_[row].get() : nullptr;
}

void THID_Unit::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void THID_Unit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // As designed, the list is as wide as the client area, its frame one
    // pixel outside on the left.
    DevListBox->setGeometry(DevListBox->x(), DevListBox->y(), width(), DevListBox->height());
}

hidplatform::HidDevice::DataHandler THID_Unit::showReadHandler()
{
    return [this](HidDevice* device, uint8_t reportId, const uint8_t* bytes, uint16_t size) {
        ShowRead(device, reportId, bytes, size);
    };
}

void THID_Unit::destroyDeviceObjects()
{
    // Taken out of devices_ first, so that deviceAt never returns an object
    // that is going.
    std::vector<std::unique_ptr<HidDevice>> old = std::move(devices_);
    devices_.clear();
    for (std::unique_ptr<HidDevice>& device : old) {
        try {
            device.reset(); // stops its reader and gives the device back
        } catch (...) {
            // ~HidDevice does not throw today; should giving a device back
            // ever fail, the others still go.
        }
    }
}

} // namespace HIDReader
