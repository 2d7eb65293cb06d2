#pragma once
// The AddressLink of lydrano-address on the device layer: a HidController over
// a Backend (hidapi in the program, the sim backend in tests), the instrument
// table, the display names the window lists, the command exchange with the
// message pump's pacing wait, and the window's response check.
//
// Each call scans afresh (HidController::rescan) and gives every device object
// back before it returns, so no device stays open between calls. read() and
// write() open devices in list order only up to the one they are after.
//
// The stop query is asked where the exchange may stop (Waiter::stopRequested:
// before a command's first data report, and after its last one before every
// follow-up and after every pause); once it answers true, read() and write()
// send nothing more, close the device and give Stopped. The sending listener
// is told while a command's data reports are under way
// (Waiter::sendingDataReports), the time in which a stop is not taken.
//
// Reports an instrument sends on its own are not read: the exchange fetches
// its answers over the control channel, and without a reader the driver's
// queue drops what nobody reads.

#include "tools/lydrano-address/AddressLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace hidlink {
enum class Reach : uint8_t;
} // namespace hidlink

namespace hidplatform {
class Backend;
class HidController;
class HidDevice;
} // namespace hidplatform

class DeviceLink : public AddressLink {
public:
    using StopQuery = std::function<bool()>;
    using SendingListener = std::function<void(bool underWay)>;
    explicit DeviceLink(std::unique_ptr<hidplatform::Backend> backend, StopQuery stopRequested = {},
                        SendingListener sending = {});
    ~DeviceLink() override;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    std::vector<InstrumentEntry> list() override;
    ReadResult read(const InstrumentEntry& instrument) override;
    WriteResult write(const InstrumentEntry& instrument, const WritePayload& payload) override;

private:
    struct Opened;
    Opened open(const InstrumentEntry& instrument);
    ReadResult exchange(const InstrumentEntry& instrument, uint16_t command, std::span<const uint8_t> payload,
                        hidlink::Reach& reach);

    std::unique_ptr<hidplatform::HidController> controller_;
    StopQuery stopRequested_;
    SendingListener sending_;
};
