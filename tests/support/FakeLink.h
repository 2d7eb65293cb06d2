#pragma once
// An AddressLink over instruments held in memory: each stores its 125-byte
// block, answers a read with a data frame of it, and can be given faults.

#include "tools/lydrano-address/AddressLink.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace lydrano::testing {

struct FakeInstrument {
    address_tool::InstrumentEntry entry;
    std::array<uint8_t, address::AddressBlock::BlockSize> stored{};
    // Faults, by name: "no-access" (listed as not accessible), "link-refuses"
    // (read and write answer AccessRefused), "read-fails", "write-fails",
    // "garbles" (stores one byte of line 1 wrong), "drops-mark-3" (stores
    // line 3 without its first byte), "wrong-answer" (a read answers with
    // the write's command word). For the writes at once: "waits-for=EVENT"
    // (the write, once started, waits until EVENT is in the link's events,
    // say "write hidraw4"; at most 10 s, so that a link used one call after
    // another ends all the same), "raises-stop" (stores, then the user
    // stops: the write answers Stopped after its last data report, and
    // "stop" joins the events; "waits-for=stop" then waits for that).
    QStringList faults;
    int reads = 0;
    int writes = 0;
};

// Calls may come from the link's own thread and from worker links
// (workers()) at once: the instruments and events are guarded. Once the
// stop came, every read and write that starts answers Stopped with nothing
// sent, as the device link does.
class FakeLink : public address_tool::AddressLink {
public:
    FakeLink();
    ~FakeLink() override;
    FakeLink(FakeLink&&) noexcept;

    std::vector<FakeInstrument> instruments;
    size_t workersAtOnce = 8; // 0: no worker links

    std::vector<address_tool::InstrumentEntry> list() override;
    address_tool::ReadResult read(const address_tool::InstrumentEntry& instrument) override;
    address_tool::WriteResult write(const address_tool::InstrumentEntry& instrument, const address_tool::WritePayload& payload) override;
    Workers workers() const override;

    FakeInstrument& at(const QString& node);
    // The nodes of the instruments read or written, in list order.
    QStringList touched() const;
    // "write hidraw3" as a write starts, "written hidraw3" as it ends, and
    // "stop", in the order they happened.
    QStringList events() const;

private:
    struct Sync;
    bool await(std::unique_lock<std::mutex>& lock, const QString& event);
    std::unique_ptr<Sync> sync_;
};
// Rigs by name: "none"; "one" (a ZENOlite, 152a:83f1); "three" (that
// ZENOlite, a Tormel7 with serial A0042, a Tormel7 without serial, both
// 152a:83f0); "twins" (two Tormel7 without serial). Faults as "node:fault", node without "/dev/".
FakeLink makeRig(const QString& name, const QStringList& faults = {});

// Stores five lines (bytes) in a block as an instrument holds them.
std::array<uint8_t, address::AddressBlock::BlockSize> blockOf(const AddrLineTexts& lines);

} // namespace lydrano::testing
