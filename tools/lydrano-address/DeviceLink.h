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
// Worker links (write --all): each is a DeviceLink of its own, with a
// controller and a backend of its own made on the worker's thread, since a
// controller serves the one thread it was made on; the instruments they
// talk to are told apart by node, so each worker opens its own instrument.
//
// Reports an instrument sends on its own are not read: the exchange fetches
// its answers over the control channel, and without a reader the driver's
// queue drops what nobody reads.

#include "tools/lydrano-address/AddressLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace lydrano::link {
enum class Reach : uint8_t;
} // namespace lydrano::link

namespace lydrano::platform {
class Backend;
class HidController;
class HidDevice;
} // namespace lydrano::platform

namespace lydrano::address_tool {

class DeviceLink : public AddressLink {
public:
    using StopQuery = std::function<bool()>;
    using SendingListener = std::function<void(bool underWay)>;
    using BackendMaker = std::function<std::unique_ptr<platform::Backend>()>;
    // workerBackends: makes the backend of each worker link (workers()), on
    // the worker's thread, several threads at once; empty: no workers. The
    // stop query and the sending listener serve the worker links as well,
    // from their threads.
    explicit DeviceLink(std::unique_ptr<platform::Backend> backend, StopQuery stopRequested = {},
                        SendingListener sending = {}, BackendMaker workerBackends = {});
    ~DeviceLink() override;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    std::vector<InstrumentEntry> list() override;
    ReadResult read(const InstrumentEntry& instrument) override;
    WriteResult write(const InstrumentEntry& instrument, const WritePayload& payload) override;
    Workers workers() const override;

private:
    struct Opened;
    Opened open(const InstrumentEntry& instrument);
    ReadResult exchange(const InstrumentEntry& instrument, uint16_t command, std::span<const uint8_t> payload,
                        link::Reach& reach);

    std::unique_ptr<platform::HidController> controller_;
    StopQuery stopRequested_;
    SendingListener sending_;
    BackendMaker workerBackends_;
};

} // namespace lydrano::address_tool
