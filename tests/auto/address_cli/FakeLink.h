#pragma once
// An AddressLink over instruments held in memory: each stores its 125-byte
// block, answers a read with a data frame of it, and can be given faults.

#include "tools/lydrano-address/AddressLink.h"

#include <QStringList>

#include <vector>

struct FakeInstrument {
    InstrumentEntry entry;
    std::array<uint8_t, AddressBlock::BlockSize> stored{};
    // Faults, by name: "no-access" (listed as not accessible), "link-refuses"
    // (read and write answer AccessRefused), "read-fails", "write-fails",
    // "garbles" (stores one byte of line 1 wrong), "drops-mark-3" (stores
// line 3 without its first byte), "wrong-answer" (a read
    // answers with the write's command word).
    QStringList faults;
    int reads = 0;
    int writes = 0;
};

class FakeLink : public AddressLink {
public:
    std::vector<FakeInstrument> instruments;

    std::vector<InstrumentEntry> list() override;
    ReadResult read(const InstrumentEntry& instrument) override;
    WriteResult write(const InstrumentEntry& instrument, const WritePayload& payload) override;

    FakeInstrument& at(const QString& node);
    // The nodes of the instruments read or written, in list order.
    QStringList touched() const;
};

// Rigs by name: "none"; "one" (a ZENOlite, 152a:83f1); "three" (that
// ZENOlite, a Tormel7 with serial A0042, a Tormel7 without serial, both
// 152a:83f0); "twins" (two Tormel7 without serial). Faults as "node:fault", node without "/dev/".
FakeLink makeRig(const QString& name, const QStringList& faults = {});

// Stores five lines (bytes) in a block as an instrument holds them.
std::array<uint8_t, AddressBlock::BlockSize> blockOf(const AddrLineTexts& lines);
