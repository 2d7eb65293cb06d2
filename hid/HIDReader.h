#pragma once
// The HID window: owner of the device registry and of the command exchange.
//
// THID_Unit lists every HID device the controller hands out (DevListBox, the
// HID tester view), keeps MatchingDevices (the supported instruments among
// them), makes one device current for a transfer (SelectDevice/ReleaseDevice),
// appends unsolicited input reports to RxBuffer (ShowRead) and runs the command
// exchange with the current device (SendCommand), whose answer it hands over
// as a response frame in Frame/FrameLength through OnData.
//
// Everything runs on the main thread. The window is created hidden at start-up
// and lives until the program ends; closing it only hides it.

#include "NotifyEvent.h"
#include "platform/HidController.h"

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

// Appends the payload of one input report's data (the bytes after the report
// ID, read by hidprotocol::readReportData: the 2 x count bytes from data byte
// 4, as far as data holds them) to buffer at pos and returns the new position.
//
//   data = 01 20 00 02 AA BB CC DD 00 ..., pos 10 -> buffer[10..13] = AA BB CC DD, returns 14
//
// Bytes that do not fit before the end of buffer are dropped. The position
// advances by the bytes copied, so it never passes buffer.size() and
// buffer[0 .. result-1] holds nothing but appended bytes.
int appendReportPayload(std::span<const uint8_t> data, std::span<uint8_t> buffer, int pos);

// A supported instrument that is present but could not be opened: its
// display name (as it would be listed) and why.
struct UnopenedInstrument {
    QString name;
    hidplatform::OpenFailure failure;
    bool operator==(const UnopenedInstrument&) const = default;
};

class THID_Unit : public QWidget {
    Q_OBJECT
public:
    // Creates the window hidden, with a controller over the given backend.
    // The controller queues its first device scan; nothing is scanned here.
    explicit THID_Unit(std::unique_ptr<hidplatform::Backend> backend, QWidget* parent = nullptr);
    ~THID_Unit() override; // gives back every device object and stops its reader

    // Controls and components of the window.
    QListWidget* DevListBox = nullptr;
    QLabel* Label1 = nullptr;
    hidplatform::HidController* HidCtl = nullptr;

    // One subscriber each; the sender passed is this window.
    TNotifyEvent OnChangeList;
    TNotifyEvent OnData;
    TNotifyEvent OnError;

    int32_t RxPos = 0;
    int32_t FrameLength = 0;             // 0 = no frame
    std::array<uint8_t, FrameSize> Frame{};
    QStringList MatchingDevices;
    // The supported instruments present that the controller could not open,
    // in list order; rebuilt with MatchingDevices. The main window names them
    // when it has no instrument to offer.
    QList<UnopenedInstrument> UnopenedInstruments;
    hidplatform::HidDevice* CurrentDevice = nullptr; // never owned

    // Registry.

    // Rebuilds DevListBox and MatchingDevices from the devices the controller
    // hands out, then raises OnChangeList. Devices present that could not be
    // opened follow as marked items without a device object, which cannot be
    // selected; the instruments among them go to UnopenedInstruments. Skipped entirely (no change, no
    // event) while CurrentDevice is set and still plugged in; when the current
    // device has gone, OnError is raised first and CurrentDevice becomes none.
    // Run by the controller's change notification and called directly.
    void HidCtlDeviceChange(QObject* Sender);
    // The listing name of a device (see DeviceDisplayName.h).
    QString DeviceDisplayName(const hidplatform::HidDevice& device) const;
    // Makes the first DevListBox item whose text equals name exactly the
    // selected item and the current device; false (and nothing changed) when
    // no item carries that name.
    bool SelectDevice(const QString& name);
    // Forgets CurrentDevice; its reader keeps running.
    void ReleaseDevice();
    // Disarms CurrentDevice, then makes the selected item's device current and
    // arms it with ShowRead; none when nothing is selected. Run by the user's
    // clicks and key presses in the list and by SelectDevice.
    void DevListBoxClick(QObject* Sender);
    // Data handler of the listed devices: appends the report's payload words
    // to RxBuffer at RxPos (see appendReportPayload).
    void ShowRead(hidplatform::HidDevice* HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);

    // The device object attached to DevListBox item `row`, or nullptr (also
    // for the items of devices that could not be opened).
    hidplatform::HidDevice* deviceAt(int row) const;

    // Command exchange: carries command and the first 2 x words bytes of
    // payload to CurrentDevice and hands the answer over through OnData.
    // stopRequested, when given, is asked before every output report and
    // after every pause; once it answers true the exchange sends nothing more
    // and ends as failed (error frame of length 6, OnData).
    using StopQuery = std::function<bool()>;
    void SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words,
                     const StopQuery& stopRequested = {});

    // Pacing wait: handles window messages until more than ms milliseconds
    // have passed, at least one pass also for 0.
    void MSecDelay(uint16_t ms);

protected:
    void closeEvent(QCloseEvent* event) override;   // hides the window only
    void resizeEvent(QResizeEvent* event) override; // DevListBox follows the width

private:
    hidplatform::HidDevice::DataHandler showReadHandler();
    void destroyDeviceObjects();
    void listUnopenedDevices(); // the marked items and UnopenedInstruments

    std::unique_ptr<Ui::THID_Unit> ui_;
    // One per DevListBox item of a handed-out device, same order; the items of
    // devices that could not be opened come after these.
    std::vector<std::unique_ptr<hidplatform::HidDevice>> devices_;
};

// The HID window of the program (created at start-up, after the main window).
extern THID_Unit* HID_Unit;

} // namespace HIDReader
