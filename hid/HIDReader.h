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
#include <memory>
#include <span>
#include <vector>

class QListWidget;
class QLabel;
namespace Ui { class THID_Unit; }

namespace HIDReader {

inline constexpr int RxBufferSize = 200001;  // indices 0 to 200000
inline constexpr int FrameSize = 200001;

// Collection buffer of the unit: the command exchange zeroes it and assembles
// answer bytes in it from index 0; ShowRead appends to it at RxPos.
extern std::array<uint8_t, RxBufferSize> RxBuffer;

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
    hidplatform::HidDevice* CurrentDevice = nullptr; // never owned

    // Registry.
    void HidCtlDeviceChange(QObject* Sender);
    QString DeviceDisplayName(const hidplatform::HidDevice& device) const;
    bool SelectDevice(const QString& name);
    void ReleaseDevice();
    void DevListBoxClick(QObject* Sender);
    void ShowRead(hidplatform::HidDevice* HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);

    // The device object attached to DevListBox item `row`, or nullptr.
    hidplatform::HidDevice* deviceAt(int row) const;

    // Command exchange: carries command and the first 2 x words bytes of
    // payload to CurrentDevice and hands the answer over through OnData.
    void SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words);

    // Pacing wait: handles window messages until more than ms milliseconds
    // have passed, at least one pass also for 0.
    void MSecDelay(uint16_t ms);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::THID_Unit> ui_;
    std::vector<std::unique_ptr<hidplatform::HidDevice>> devices_; // one per DevListBox item, same order
};

// The HID window of the program (created at start-up, after the main window).
extern THID_Unit* HID_Unit;

} // namespace HIDReader
