#pragma once
// The seam between lydrano-address and the instruments. The command runner
// (CliRunner) is written against this interface only; the device side is one
// implementation of it, the tests another.
//
// Contract for every implementation:
// - Calls come from one thread, one at a time; each returns when its work is
//   done (no events, no callbacks). A call never throws: a failure is a
//   status and a message. Other threads get links of their own (workers()).
// - list() scans afresh each time and returns the supported instruments
//   present, in the order the window's device list shows them (top first).
// - read() and write() take an entry of the latest list() (a worker link:
//   of the list of the link that made it). They open the
//   instrument, run one command (0x0120 read, 0x0121 write), close it again,
//   and leave no device open between calls.
// - An instrument that the user may not open gives AccessRefused; one that
//   has gone, does not answer, or answers with an error frame or a frame that
//   fails the response check gives Failed. The message says what happened, in
//   one line, for a person (for example "no answer after 300 polls").
// - A call that the user stopped (Ctrl+C, SIGTERM) gives Stopped: it sent
//   nothing more after the stop and closed the instrument. A stop is taken
//   before a command's first data report or after its last, never between
//   them. A read changes nothing; a write says how far it got (reached).
// - Another program that holds the instrument (the window, a second
//   lydrano-address) gives Failed with nothing sent, at once.

#include "address/AddressBlock.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lydrano::address_tool {

// One connected instrument.
struct InstrumentEntry {
    QString name;      // display name, as the window lists it ("ZENOlite K41 (Serial=0815)")
    QString serial;    // serial number string; empty when the device reports none
    QString node;      // the platform's device path ("/dev/hidraw3" on Linux)
    uint16_t vendorId = 0;  // USB vendor ID
    uint16_t productId = 0; // USB product ID
    bool accessible = true; // this user may open it for reading and writing
    QString accessFix; // when not accessible: what to do about it, the text the window shows
};

// The 126 bytes a write sends (63 words): the address block and one zero byte,
// as lydrano::address::AddressBlock::encode makes them.
using WritePayload = std::array<uint8_t, address::AddressBlock::WritePayloadSize>;

enum class LinkStatus { Ok, AccessRefused, Failed, Stopped };

struct ReadResult {
    LinkStatus status = LinkStatus::Failed;
    QString message;            // empty when Ok
    std::vector<uint8_t> frame; // when Ok: the response frame that passed the response check
                                // (command word, length word, payload, checksum)
};

// How much of a write reached the instrument when it ended without its
// acknowledgement: nothing (the old lines stand), part of its data reports
// (it may hold old and new lines mixed), or all of them (it may hold the new
// lines).
enum class WriteReach { Nothing, Part, All };

struct WriteResult {
    LinkStatus status = LinkStatus::Failed;
    QString message; // empty when Ok
    WriteReach reached = WriteReach::All; // when not Ok
};

class AddressLink {
public:
    virtual ~AddressLink() = default;

    virtual std::vector<InstrumentEntry> list() = 0;
    // Sends 0x0120 with no payload; Ok carries the answer frame.
    virtual ReadResult read(const InstrumentEntry& instrument) = 0;
    // Sends 0x0121 with the payload; Ok when the instrument acknowledged it
    // with a valid frame echoing 0x0121.
    virtual WriteResult write(const InstrumentEntry& instrument, const WritePayload& payload) = 0;

    // Links for worker threads, so that write --all can write several
    // instruments at once (WriteBatch). make() gives a link of its own to the
    // same instruments; it may be called from several threads at once, and
    // each link it gives is made, used and destroyed on the thread that
    // called it. `most` bounds how many are in use at once: the cost of each
    // is the link's to know. No make: this link has no workers, and write
    // --all writes one instrument after another on it.
    struct Workers {
        std::function<std::unique_ptr<AddressLink>()> make;
        size_t most = 0;
    };
    virtual Workers workers() const { return {}; }
};

} // namespace lydrano::address_tool
