/*
 * Plays a device link over instruments in memory: list, read and write work on their stored
 * blocks, and faults chosen by name change the outcome. Worker links forward to the link that made
 * them, so one mutex guards instruments, counters and events for all threads. A write told to wait
 * gives that mutex up meanwhile, so that another thread's write can record the awaited event.
 * makeRig builds the named sets and attaches faults, and blockOf prepares block contents to store
 * or compare.
 */
#include "tests/support/FakeLink.h"

#include "hid/protocol/Commands.h"

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace lydrano::testing {

// Held by pointer because a mutex and a condition variable cannot be moved, while FakeLink can. A
// moved-from link has no Sync left and must not be called. Once stop is set, nothing here clears
// it.
struct FakeLink::Sync {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList events;
    bool stop = false;
};

namespace {

// A worker's link: the same instruments, through the link that made it.
class WorkerLink : public address_tool::AddressLink {
public:
    explicit WorkerLink(FakeLink& owner) : owner_(owner) {}
    std::vector<address_tool::InstrumentEntry> list() override { return owner_.list(); }
    address_tool::ReadResult read(const address_tool::InstrumentEntry& instrument) override { return owner_.read(instrument); }
    address_tool::WriteResult write(const address_tool::InstrumentEntry& instrument, const address_tool::WritePayload& payload) override
    {
        return owner_.write(instrument, payload);
    }

private:
    FakeLink& owner_;
};

// Gives the form used in events: "/dev/hidraw3" becomes "hidraw3". A node without a slash stays
// whole.
QString shortNode(const address_tool::InstrumentEntry& instrument)
{
    return instrument.node.section(u'/', -1);
}

} // namespace

FakeLink::FakeLink() : sync_(std::make_unique<Sync>()) {}
FakeLink::~FakeLink() = default;
FakeLink::FakeLink(FakeLink&&) noexcept = default;

address_tool::AddressLink::Workers FakeLink::workers() const
{
    if (workersAtOnce == 0)
        return {};
    // Workers change counters and blocks through this pointer, though workers() is const. The link
    // must neither move nor go away while the factory or a worker is in use.
    FakeLink* self = const_cast<FakeLink*>(this);
    return {[self] { return std::make_unique<WorkerLink>(*self); }, workersAtOnce};
}

std::vector<address_tool::InstrumentEntry> FakeLink::list()
{
    const std::lock_guard lock(sync_->mutex);
    std::vector<address_tool::InstrumentEntry> out;
    for (const FakeInstrument& i : instruments)
        out.push_back(i.entry);
    return out;
}

// Takes no lock, because read and write call it with the mutex held and locking again would
// deadlock. The reference holds only until the instruments vector is resized. An unknown node ends
// the process.
FakeInstrument& FakeLink::at(const QString& node)
{
    for (FakeInstrument& i : instruments) {
        if (i.entry.node == node)
            return i;
    }
    qFatal("no fake instrument at %s", qPrintable(node));
}

QStringList FakeLink::touched() const
{
    const std::lock_guard lock(sync_->mutex);
    QStringList nodes;
    for (const FakeInstrument& i : instruments) {
        if (i.reads + i.writes > 0)
            nodes.append(i.entry.node);
    }
    return nodes;
}

QStringList FakeLink::events() const
{
    const std::lock_guard lock(sync_->mutex);
    return sync_->events;
}

// Waits, the lock given up meanwhile, until event happened; false after 10 s.
bool FakeLink::await(std::unique_lock<std::mutex>& lock, const QString& event)
{
    // The condition is tested before the first wait, so an event that has already happened returns
    // at once.
    return sync_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return sync_->events.contains(event); });
}

address_tool::ReadResult FakeLink::read(const address_tool::InstrumentEntry& instrument)
{
    const std::lock_guard lock(sync_->mutex);
    FakeInstrument& i = at(instrument.node);
    // Counted before stop and faults are looked at, so touched() also names instruments whose read
    // was refused.
    ++i.reads;
    if (sync_->stop)
        return {address_tool::LinkStatus::Stopped, QStringLiteral("stopped"), {}};
    if (i.faults.contains(QLatin1String("link-refuses")))
        return {address_tool::LinkStatus::AccessRefused, QStringLiteral("permission denied"), {}};
    if (i.faults.contains(QLatin1String("read-fails")))
        return {address_tool::LinkStatus::Failed, QStringLiteral("no answer after 300 polls"), {}};
    // Only the command word is wrong: length and checksum still fit, so a reader must compare the
    // command to notice.
    const uint16_t command = i.faults.contains(QLatin1String("wrong-answer")) ? protocol::CMD_WRITE_ADDRESS
                                                                               : protocol::CMD_READ_ADDRESS;
    std::vector<uint8_t> frame{uint8_t(command >> 8), uint8_t(command), 0, 63};
    frame.insert(frame.end(), i.stored.begin(), i.stored.end());
    // One zero byte brings the 125 stored bytes to 126, twice the 63 in the header.
    frame.push_back(0);
    unsigned sum = 0;
    for (uint8_t b : frame)
        sum += b;
    // High byte first. At most 130 bytes of 255 are summed, 33150, so 16 bits are enough.
    frame.push_back(uint8_t(sum >> 8));
    frame.push_back(uint8_t(sum));
    return {address_tool::LinkStatus::Ok, {}, frame};
}

address_tool::WriteResult FakeLink::write(const address_tool::InstrumentEntry& instrument, const address_tool::WritePayload& payload)
{
    // A unique_lock, as await has to release it while waiting.
    std::unique_lock lock(sync_->mutex);
    FakeInstrument& i = at(instrument.node);
    ++i.writes;
    if (sync_->stop)
        return {address_tool::LinkStatus::Stopped, QStringLiteral("stopped"), address_tool::WriteReach::Nothing};
    const QString node = shortNode(instrument);
    sync_->events.append(QStringLiteral("write ") + node);
    sync_->changed.notify_all();
    // Declared after the lock and so run before it is released: "written" is recorded under the
    // mutex on every return path below.
    const auto ended = qScopeGuard([&] {
        sync_->events.append(QStringLiteral("written ") + node);
        sync_->changed.notify_all();
    });
    for (const QString& f : i.faults) {
        if (f.startsWith(QLatin1String("waits-for=")))
            await(lock, f.section(u'=', 1));
    }
    if (i.faults.contains(QLatin1String("link-refuses")))
        return {address_tool::LinkStatus::AccessRefused, QStringLiteral("permission denied")};
    if (i.faults.contains(QLatin1String("write-fails")))
        return {address_tool::LinkStatus::Failed, QStringLiteral("the instrument answered FF FF")};
    std::copy_n(payload.begin(), i.stored.size(), i.stored.begin());
    // Flips one bit of the second byte, say "A" (0x41) to "a" (0x61). The write still answers Ok,
    // so only reading back shows the damage.
    if (i.faults.contains(QLatin1String("garbles")))
        i.stored[1] ^= 0x20;
    if (i.faults.contains(QLatin1String("drops-mark-3"))) {
        const auto slot = i.stored.begin() + 2 * address::AddressBlock::SlotSize;
        std::copy(slot + 1, slot + address::AddressBlock::SlotSize, slot);
    }
    if (i.faults.contains(QLatin1String("raises-stop"))) {
        // Set after storing, so the block is already changed although the answer is Stopped. The
        // scope guard's notify wakes writes waiting for "stop".
        sync_->stop = true;
        sync_->events.append(QStringLiteral("stop"));
        return {address_tool::LinkStatus::Stopped, QStringLiteral("stopped"), address_tool::WriteReach::All};
    }
    return {address_tool::LinkStatus::Ok, {}};
}

std::array<uint8_t, address::AddressBlock::BlockSize> blockOf(const AddrLineTexts& lines)
{
    AddrLineSet set;
    for (int n = 0; n < AddrLineCount; ++n)
        set[size_t(n)] = lines[size_t(n)];
    const auto payload = address::AddressBlock::encode(set);
    std::array<uint8_t, address::AddressBlock::BlockSize> block{};
    std::copy_n(payload.begin(), block.size(), block.begin());
    return block;
}

FakeLink makeRig(const QString& name, const QStringList& faults)
{
    const auto instrument = [](const char* display, const char* serial, const char* node, uint16_t productId) {
        FakeInstrument i;
        i.entry = {QString::fromUtf8(display), QString::fromUtf8(serial), QString::fromUtf8(node), 0x152A, productId, true, {}};
        return i;
    };
    // An unknown name gives the same empty link as "none".
    FakeLink link;
    if (name == QLatin1String("one") || name == QLatin1String("three"))
        link.instruments.push_back(instrument("ZENOlite K41 (Serial=0815)", "0815", "/dev/hidraw3", 0x83F1));
    if (name == QLatin1String("three")) {
        link.instruments.push_back(instrument("Tormel7 (Serial=A0042)", "A0042", "/dev/hidraw4", 0x83F0));
        link.instruments.push_back(instrument("Tormel7", "", "/dev/hidraw5", 0x83F0));
    }
    if (name == QLatin1String("twins")) {
        link.instruments.push_back(instrument("Tormel7", "", "/dev/hidraw4", 0x83F0));
        link.instruments.push_back(instrument("Tormel7", "", "/dev/hidraw5", 0x83F0));
    }
    if (name == QLatin1String("windows")) {
        link.instruments.push_back(instrument("ZENOlite (Serial=0042)", "0042",
                                              "\\\\?\\hid#vid_152a&pid_83f0#0&0042&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 0x83F0));
        link.instruments.push_back(instrument("Tormel7 (Serial=A\\B)", "A\\B",
                                              "\\\\?\\hid#vid_152a&pid_83f1#0&0043&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 0x83F1));
    }
    for (const QString& f : faults) {
        // "hidraw4:waits-for=write hidraw3" splits at the first colon into node and fault. The
        // "/dev/" prefix means that faults cannot be given to the "windows" rig, whose nodes at()
        // would not find.
        FakeInstrument& i = link.at(QStringLiteral("/dev/") + f.section(u':', 0, 0));
        const QString fault = f.section(u':', 1);
        i.faults.append(fault);
        // Changes only the listing; read and write still answer unless "link-refuses" is given
        // too.
        if (fault == QLatin1String("no-access")) {
            i.entry.accessible = false;
            i.entry.accessFix = QStringLiteral("install the udev rule, then plug the instrument in again");
        }
    }
    return link;
}

} // namespace lydrano::testing
