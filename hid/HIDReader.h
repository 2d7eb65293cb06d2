#pragma once
// The HID window: the device registry with its tester view, and the command
// exchange's hand-over.
//
// THID_Unit is the registry (link/DeviceRegistry.h: the listing,
// MatchingDevices, CurrentDevice) with a view: DevListBox, the HID tester
// list, shows the listing; SelectDevice/ReleaseDevice make one device current
// for a transfer; ShowRead appends unsolicited input reports to RxBuffer; and
// SendCommand runs the device link's command exchange (link/Exchange.h) with
// the current device and hands the answer over as a response frame in
// Frame/FrameLength through OnData.
//
// Everything runs on the main thread. The window is created hidden at start-up
// and lives until the program ends; closing it only hides it.

#include "hid/link/DeviceRegistry.h"
#include "hid/link/Waiter.h"
#include "hid/NotifyEvent.h"
#include "hid/ZeroedAllocator.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QListWidget;
class QLabel;
namespace Ui { class THID_Unit; }

namespace HIDReader {

inline constexpr int RxBufferSize = 200001;  // indices 0 to 200000
inline constexpr int FrameSize = 200001;

// Buffer of the unit's unsolicited input reports: ShowRead appends to it at
// RxPos (the HID tester's view of what the devices send). The command
// exchange collects its answer in a buffer of its own, so that nothing a
// device sends on its own can land among the answer bytes.
extern std::array<uint8_t, RxBufferSize> RxBuffer;


using lydrano::link::UnopenedInstrument;

class THID_Unit : public QWidget, public lydrano::link::DeviceRegistry {
    Q_OBJECT
public:
    // Creates the window hidden, with the registry's controller (HidCtl) over
    // the given backend. The controller queues its first device scan; nothing
    // is scanned here.
    explicit THID_Unit(std::unique_ptr<lydrano::platform::Backend> backend, QWidget* parent = nullptr);
    ~THID_Unit() override; // gives back every device object and stops its reader

    // Controls of the window.
    QListWidget* DevListBox = nullptr;
    QLabel* Label1 = nullptr;

    // One subscriber each; the sender passed is this window.
    lydrano::hid::TNotifyEvent OnChangeList;
    lydrano::hid::TNotifyEvent OnData;
    lydrano::hid::TNotifyEvent OnError;

    int32_t RxPos = 0;
    int32_t FrameLength = 0;             // 0 = no frame
    // Zero until written; its pages count towards the memory only once written.
    std::vector<uint8_t, lydrano::hid::ZeroedAllocator<uint8_t>> Frame =
        std::vector<uint8_t, lydrano::hid::ZeroedAllocator<uint8_t>>(FrameSize);

    // Registry. MatchingDevices, UnopenedInstruments (which the main window
    // names when it has no instrument to offer), CurrentDevice, deviceAt,
    // DeviceDisplayName and ReleaseDevice are the registry's.

    // Rebuilds the listing and DevListBox from the devices the controller
    // hands out, then raises OnChangeList. Devices present that could not be
    // opened follow as marked items without a device object, which cannot be
    // selected. Skipped entirely (no change, no event) while CurrentDevice is
    // set and still plugged in; when the current device has gone, OnError is
    // raised first and CurrentDevice becomes none. Run by the controller's
    // change notification and called directly.
    void HidCtlDeviceChange(QObject* Sender);
    // Makes the first DevListBox item whose text equals name exactly the
    // selected item and the current device; false (and nothing changed) when
    // no item carries that name.
    bool SelectDevice(const QString& name);
    // Disarms CurrentDevice, then makes the selected item's device current and
    // arms it with ShowRead; none when nothing is selected. Run by the user's
    // clicks and key presses in the list and by SelectDevice.
    void DevListBoxClick(QObject* Sender);
    // Data handler of the listed devices: appends the report's payload words
    // to RxBuffer at RxPos (see appendReportPayload).
    void ShowRead(lydrano::platform::HidDevice* HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);

    // Command exchange: carries command and the first 2 x words bytes of
    // payload to CurrentDevice and hands the answer over through OnData.
    // Its pauses are the pacing wait (MSecDelay), or those of the caller's
    // waiter, which may also stop it where the exchange takes a stop (before
    // data report 0, or once the last data report is out: Waiter.h); once it
    // answers true the exchange sends nothing more and ends as failed (error
    // frame of length 6, OnData).
    void SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words);
    void SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words,
                     lydrano::link::Waiter& waiter);

    // Pacing wait: handles window messages until more than ms milliseconds
    // have passed, at least one pass also for 0.
    void MSecDelay(uint16_t ms);

protected:
    void closeEvent(QCloseEvent* event) override;   // hides the window only
    void resizeEvent(QResizeEvent* event) override; // DevListBox follows the width
    void showEvent(QShowEvent* event) override;     // Label1 sized to its text, at the first show

private:
    void makeControls(); // by the constructor
    void raiseOnError();
    void fillList(); // DevListBox from the listing

    std::unique_ptr<Ui::THID_Unit> ui_;
    bool labelSized_ = false;
};

// The HID window of the program (created at start-up, after the main window).
extern THID_Unit* HID_Unit;

} // namespace HIDReader
