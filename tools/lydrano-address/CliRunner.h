#pragma once
// Runs one lydrano-address command line against an AddressLink: picks the
// instrument, reads, formats and writes, verifies every write by reading it
// back, prints results on `out` and messages on `err`, and answers the exit
// status.
//
// Choosing the instrument (read, write without --all): --device SEL picks the
// instrument as InstrumentChoice says (exact name, serial or node first, then
// VID:PID, then a part of the name in any case); none gives NoInstrument and
// names the instruments connected, several give Usage and name them with
// their nodes. Without --device the one connected instrument is used; with
// several it is a usage error, since writing the wrong one of two cannot be
// undone.
//
// -q leaves out the result lines (list, read, write), --json gives them as
// JSON; messages go to `err` either way.
//
// A write checks the lines first and touches no instrument when one is
// refused. Each instrument is written, then read back; the write counts as
// done when every line reads back with the characters sent, marks included.
// With --all every instrument is tried and reported, and the exit status is
// that of the first one in list order that failed. The instruments are
// written at once, each on a worker link of its own (WriteBatch), and
// reported in list order, each result as soon as those before it are out.
//
// read --output FILE saves the lines read as a header file the way the
// window's Save does: a line the file cannot hold is refused (LineRefused),
// and a failed write keeps the old file (FileError). --output - writes the
// header file to standard output instead of the result lines.
//
// A call that the link reports Stopped (Ctrl+C, SIGTERM) ends the run there
// with Interrupted (Terminated): the message says what the instrument may
// hold, and --all starts no further instrument, lets those under way end
// where a stop may be taken, and names those it left untouched. A write that failed says the same: nothing written, old and new
// lines mixed, or the new lines perhaps stored (WriteReach).

#include "tools/lydrano-address/AddressLink.h"
#include "tools/lydrano-address/CliArguments.h"
#include "tools/lydrano-address/CliReports.h"
#include "tools/lydrano-address/ExitStatus.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace lydrano::address_tool {

struct CliConsole {
    QTextStream& out; // results
    QTextStream& err; // messages
    QIODevice* in = nullptr; // standard input, for --file -; nullptr: none
};

// What stopped a call the link reports Stopped, for its message and the
// exit status.
struct StopCause {
    QString name = QStringLiteral("Ctrl+C");
    ExitStatus status = ExitStatus::Interrupted;
};

class CliRunner {
public:
    using StopCauseQuery = std::function<StopCause()>;
    // stopCause: asked when a call was stopped; without it, Ctrl+C.
    CliRunner(AddressLink& link, CliConsole console, StopCauseQuery stopCause = {});

    // The arguments after the program name.
    ExitStatus run(const QStringList& args);

private:
    ExitStatus list(const address_tool::CliArguments::Arguments& a);
    void tellAccessFix(const std::vector<InstrumentEntry>& present);
    ExitStatus read(const address_tool::CliArguments::Arguments& a);
    ExitStatus headerToStandardOutput(const AddrLineTexts& lines);
    ExitStatus write(const address_tool::CliArguments::Arguments& a);
    ExitStatus writeAll(const address_tool::CliArguments::Arguments& a);
    ExitStatus writeEach(const std::vector<InstrumentEntry>& present, const AddrLineTexts& lines,
                         address_tool::WriteFormat::Align align);

    // What one instrument's write gave: the write, and the read-back when the
    // write was acknowledged.
    struct WriteTransfer {
        WriteResult write;
        std::optional<ReadResult> readBack;
        bool stopped() const; // the write or the read-back was stopped
    };
    static WriteTransfer transferWrite(AddressLink& link, const InstrumentEntry& target, const WritePayload& payload);
    ExitStatus reportWrite(const InstrumentEntry& target, const WritePayload& payload, const WriteTransfer& t);

    ExitStatus stoppedBefore(std::vector<InstrumentEntry>::const_iterator rest,
                             std::vector<InstrumentEntry>::const_iterator end);
    ExitStatus fail(ExitStatus status, const QString& message);
    std::optional<AddrLineTexts> linesToWrite(const address_tool::CliArguments::Arguments& a, ExitStatus& status);
    std::optional<InstrumentEntry> choose(const std::vector<InstrumentEntry>& present, const QString& selector,
                                          ExitStatus& status);

    StopCause stopCause() const;

    // How a write shows each instrument's result: a line as it is done, an
    // object of the JSON written at the end, or not at all (-q).
    enum class Results { Text, Json, None };
    Results results_ = Results::Text;
    std::vector<address_tool::CliReports::WriteReport> written_; // with Json: the results so far

    AddressLink& link_;
    CliConsole io_;
    StopCauseQuery stopCause_;
};

} // namespace lydrano::address_tool
