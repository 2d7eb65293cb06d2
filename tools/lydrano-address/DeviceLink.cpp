#include "tools/lydrano-address/DeviceLink.h"

#include "hid/link/AccessFix.h"
#include "hid/link/DeviceDisplayName.h"
#include "hid/link/DeviceListing.h"
#include "hid/link/Exchange.h"
#include "hid/platform/HidController.h"
#include "hid/protocol/ResponseFrame.h"

#include <array>
#include <optional>

namespace lydrano::address_tool {

using platform::HidDevice;
using platform::OpenFailure;

namespace {

using Devices = std::vector<std::unique_ptr<HidDevice>>;

InstrumentEntry entryOf(const platform::DeviceInfo& info, bool accessible)
{
    InstrumentEntry e;
    e.name = link::deviceDisplayName(info);
    e.serial = info.serial;
    e.node = QString::fromStdString(info.path);
    e.vendorId = info.vendorId;
    e.productId = info.productId;
    e.accessible = accessible;
    if (!accessible)
        e.accessFix = link::accessFixText();
    return e;
}

bool sameInstrument(const link::ListedDevice& row, const InstrumentEntry& instrument)
{
    return QString::fromStdString(row.info.path) == instrument.node && row.instrument();
}

QString failureText(link::Failure failure)
{
    using link::Failure;
    switch (failure) {
    case Failure::NoDevice: return QStringLiteral("the instrument has gone");
    case Failure::RefusedLength: return QStringLiteral("the instrument's output report length cannot carry a command");
    case Failure::PayloadTooShort: return QStringLiteral("the command is longer than its payload");
    case Failure::TooManyFollowUps: return QStringLiteral("the answer does not end");
    case Failure::AnswerTooLong: return QStringLiteral("the answer is too long");
    case Failure::TransferFailed: return QStringLiteral("a report transfer failed");
    case Failure::WaitFailed: return QStringLiteral("the wait between polls failed");
    case Failure::Stopped:
    case Failure::StoppedUnanswered: return QStringLiteral("stopped");
    case Failure::InUse: return QStringLiteral("in use by another program");
    case Failure::ShortReport:
        return QStringLiteral("the instrument sent a short input report (fewer bytes than its words need)");
    }
    return QStringLiteral("the exchange failed");
}

ReadResult failed(LinkStatus status, const QString& message)
{
    return {status, message, {}};
}

// The answer as the window judges it: its response frame, copied as the
// window copies it, must pass the response check.
ReadResult judge(const link::Answer& answer)
{
    if (answer.kind == link::Answer::Kind::Busy)
        return failed(LinkStatus::Failed, answer.echo == 0xFFFF ? QStringLiteral("the instrument answered with an error")
                                                                : QStringLiteral("no answer after 300 polls"));
    std::array<uint8_t, protocol::FrameCopySize> copy{};
    const int32_t length = link::writeAnswerFrame(answer, copy);
    if (length <= 0)
        return failed(LinkStatus::Failed, QStringLiteral("the answer is too long for a response frame"));
    if (!protocol::checkFrame(copy).valid)
        return failed(LinkStatus::Failed, QStringLiteral("the answer fails the response check"));
    return {LinkStatus::Ok, {}, std::vector<uint8_t>(copy.begin(), copy.begin() + length)};
}

} // namespace

struct DeviceLink::Opened {
    std::unique_ptr<HidDevice> device; // null when the status is not Ok
    LinkStatus status = LinkStatus::Failed;
    QString message;
};

DeviceLink::DeviceLink(std::unique_ptr<platform::Backend> backend, StopQuery stopRequested,
                       SendingListener sending, BackendMaker workerBackends)
    : controller_(std::make_unique<platform::HidController>(std::move(backend))),
      stopRequested_(std::move(stopRequested)), sending_(std::move(sending)),
      workerBackends_(std::move(workerBackends))
{
}

// At most 8 instruments at once. An exchange spends nearly all its time in
// its 20 ms pauses, so what bounds the workers is not the processor but what
// each one holds: a thread, a controller with its own device change monitor,
// and the instrument's device open twice while it writes; and each worker's
// open scans and opens the devices before its own in list order. Eight
// writes a full hub of instruments (seven ports and one more) at once, and
// a longer list keeps eight workers busy, not one per instrument.
AddressLink::Workers DeviceLink::workers() const
{
    if (!workerBackends_)
        return {};
    return {[maker = workerBackends_, stop = stopRequested_, sending = sending_]() -> std::unique_ptr<AddressLink> {
                return std::make_unique<DeviceLink>(maker(), stop, sending);
            },
            8};
}

DeviceLink::~DeviceLink() = default;

// Handed-out devices first, then those that could not be opened: the order of
// the HID window's list. A device that opened without read and write access is
// listed as not accessible.
std::vector<InstrumentEntry> DeviceLink::list()
{
    controller_->rescan();
    Devices opened;
    std::vector<InstrumentEntry> entries;
    link::DeviceListing listing(*controller_);
    while (std::optional<link::ListedDevice> row = listing.next()) {
        if (row->instrument())
            entries.push_back(entryOf(row->info, row->device ? row->device->readWrite()
                                                             : row->failure != OpenFailure::AccessDenied));
        if (row->device)
            opened.push_back(std::move(row->device)); // given back after the whole scan, as the window does
    }
    return entries;
}

DeviceLink::Opened DeviceLink::open(const InstrumentEntry& instrument)
{
    controller_->rescan();
    Devices before; // given back when this returns
    link::DeviceListing listing(*controller_);
    while (std::optional<link::ListedDevice> row = listing.next()) {
        if (!sameInstrument(*row, instrument)) {
            if (row->device)
                before.push_back(std::move(row->device));
            continue;
        }
        if (!row->device) {
            if (row->failure == OpenFailure::AccessDenied)
                return {nullptr, LinkStatus::AccessRefused, QStringLiteral("this user may not open it")};
            return {nullptr, LinkStatus::Failed, QStringLiteral("it could not be opened")};
        }
        if (!row->device->readWrite())
            return {nullptr, LinkStatus::AccessRefused, QStringLiteral("opened without read and write access")};
        return {std::move(row->device), LinkStatus::Ok, {}};
    }
    return {nullptr, LinkStatus::Failed, QStringLiteral("it is no longer connected at %1").arg(instrument.node)};
}

// One exchange with the instrument and the window's judgement of its answer.
// The command word is the caller's to judge. The device is closed on return.
// reach tells how far the data reports got (lydrano::link::Reach).
ReadResult DeviceLink::exchange(const InstrumentEntry& instrument, uint16_t command, std::span<const uint8_t> payload,
                                link::Reach& reach)
{
    reach = link::Reach::Nothing;
    Opened opened = open(instrument);
    if (!opened.device)
        return failed(opened.status, opened.message);
    HidDevice* device = opened.device.get();

    link::PumpWaiter waiter(stopRequested_, sending_);
    // A scan run in a pause (a change report) that finds the instrument gone
    // leaves the exchange without a device, as the window's registry does.
    controller_->onDeviceChange = [&device](platform::HidController*) {
        if (device && !device->pluggedIn())
            device = nullptr;
    };
    const link::ExchangeResult result =
        link::CommandExchange(device, waiter).run(command, payload, static_cast<uint16_t>(payload.size() / 2));
    controller_->onDeviceChange = nullptr;
    reach = result.reach();
    if (result.failed()) {
        const link::Failure why = result.failure();
        const bool stopped = why == link::Failure::Stopped || why == link::Failure::StoppedUnanswered;
        return failed(stopped ? LinkStatus::Stopped : LinkStatus::Failed, failureText(why));
    }
    ReadResult judged = judge(*result.answer());
    // Transfers with a device that has gone fail quietly and leave zeroed
    // reports, which read as an answer of command 0: name the cause instead.
    if (judged.status != LinkStatus::Ok || judged.frame[0] != (command >> 8) || judged.frame[1] != (command & 0xFF)) {
        controller_->rescan();
        if (!device->pluggedIn())
            return failed(LinkStatus::Failed, failureText(link::Failure::NoDevice));
    }
    return judged;
}

ReadResult DeviceLink::read(const InstrumentEntry& instrument)
{
    link::Reach reach;
    return exchange(instrument, protocol::CMD_READ_ADDRESS, {}, reach);
}

WriteResult DeviceLink::write(const InstrumentEntry& instrument, const WritePayload& payload)
{
    link::Reach reach;
    const ReadResult r = exchange(instrument, protocol::CMD_WRITE_ADDRESS, payload, reach);
    const WriteReach reached = reach == link::Reach::Nothing ? WriteReach::Nothing
        : reach == link::Reach::Part                        ? WriteReach::Part
                                                               : WriteReach::All;
    if (r.status != LinkStatus::Ok)
        return {r.status, r.message, reached};
    const uint16_t echo = uint16_t(r.frame[0] << 8 | r.frame[1]);
    if (echo != protocol::CMD_WRITE_ADDRESS)
        return {LinkStatus::Failed,
                QStringLiteral("the answer echoes 0x%1, not 0x0121").arg(link::hexWord(echo)),
                reached};
    return {LinkStatus::Ok, {}, reached};
}

} // namespace lydrano::address_tool
