/*
 * Carries out one command line: run() parses it, calls the command and returns the exit status;
 * results go to io_.out and messages to io_.err. read and write both choose from a fresh list() of
 * the link. A write moves in three steps: the lines are gathered and aligned, transferWrite()
 * sends the payload and reads it back, and reportWrite() judges and prints the outcome. Transfer
 * and report are apart because write --all runs the transfers on worker threads. results_ and
 * written_ hold the state of one write and are set anew at its start.
 */
#include "tools/lydrano-address/CliRunner.h"

#include "tools/lydrano-address/CliReports.h"
#include "tools/lydrano-address/CliUsage.h"
#include "tools/lydrano-address/InstrumentChoice.h"
#include "tools/lydrano-address/TerminalText.h"
#include "tools/lydrano-address/WriteBatch.h"
#include "hid/protocol/Commands.h"
#include "address/HeaderFileIo.h"

namespace lydrano::address_tool {


using address_tool::CliArguments::Arguments;
using address_tool::CliArguments::Command;

namespace {

// No caller passes Ok, and both take the status of a stop from stopCause() instead, as it may be
// Interrupted or Terminated. What they get from here is the split between refused access and a
// failed transfer.
ExitStatus statusOf(LinkStatus s)
{
    switch (s) {
    case LinkStatus::AccessRefused: return ExitStatus::AccessRefused;
    case LinkStatus::Stopped: return ExitStatus::Interrupted;
    case LinkStatus::Ok:
    case LinkStatus::Failed: break;
    }
    return ExitStatus::TransferFailed;
}

// The word stands high byte first: 01 20 gives 0x0120. A frame too short for its command and
// length words gives 0xFFFF, which equals neither the read nor the write command.
uint16_t commandWord(const std::vector<uint8_t>& frame)
{
    return frame.size() < 4 ? 0xFFFF : uint16_t(frame[0] << 8 | frame[1]);
}

// The first line (1 to 5) whose stored characters differ from those sent, 0
// when all agree. Lines are compared with their marks, so that a mark lost on
// any line counts.
int firstDifferentLine(const std::vector<uint8_t>& frame, const WritePayload& sent)
{
    const address::AddressBlock::Lines got = address::AddressBlock::storedLines(frame);
    const address::AddressBlock::Lines want = address::AddressBlock::blockLines(sent);
    for (int n = 0; n < AddrLineCount; ++n)
        if (got[n] != want[n])
            return n + 1;
    return 0;
}

// The result column and the message of a write that was not acknowledged:
// what the instrument may hold follows from how far its data reports got.
std::pair<const char*, QString> writeNotDone(const WriteResult& w, const QString& stopName)
{
    // A stop has messages of its own and does not use w.message. The advice follows from what the
    // instrument may hold: nothing sent needs none, a mixture has to be written again, and after a
    // complete transfer a read tells which lines are there.
    if (w.status == LinkStatus::Stopped) {
        switch (w.reached) {
        case WriteReach::Nothing:
            return {"not written", QStringLiteral("write stopped by %1 before anything was sent: not written").arg(stopName)};
        case WriteReach::Part:
            return {"stopped", QStringLiteral("write stopped by %1 part way: the instrument may hold old and new lines "
                                              "mixed; write it again").arg(stopName)};
        case WriteReach::All:
            break;
        }
        return {"stopped", QStringLiteral("write stopped by %1 before the instrument acknowledged it: it may hold the "
                                          "old lines or the new ones; read it to see").arg(stopName)};
    }
    const char* result = w.status == LinkStatus::AccessRefused ? "no access" : "failed";
    const QString failed = QStringLiteral("write failed: ") + w.message;
    switch (w.reached) {
    case WriteReach::Nothing: return {result, failed};
    case WriteReach::Part:
        return {result, failed + QStringLiteral("; the instrument may hold old and new lines mixed: write it again")};
    case WriteReach::All: break;
    }
    return {result, failed + QStringLiteral("; the instrument may hold the new lines: read it to see")};
}

} // namespace

// The link is kept by reference and must outlive the runner. stopCause may be empty.
CliRunner::CliRunner(AddressLink& link, CliConsole console, StopCauseQuery stopCause)
    : link_(link), io_(console), stopCause_(std::move(stopCause))
{
}

StopCause CliRunner::stopCause() const
{
    // Asked afresh at each call, since the cause is known only after a stop has come; without a
    // query it is a default StopCause.
    return stopCause_ ? stopCause_() : StopCause{};
}

// Results printed so far go out first, so that on a terminal a message
// stands after the result lines it concerns.
ExitStatus CliRunner::fail(ExitStatus status, const QString& message)
{
    io_.out.flush();
    io_.err << "lydrano-address: " << message << '\n';
    io_.err.flush();
    return status;
}

ExitStatus CliRunner::run(const QStringList& args)
{
    const auto parsed = address_tool::CliArguments::parse(args);
    if (const auto* error = std::get_if<address_tool::CliArguments::UsageError>(&parsed)) {
        fail(ExitStatus::Usage, error->message);
        io_.err << "Try 'lydrano-address --help'.\n";
        io_.err.flush();
        return ExitStatus::Usage;
    }
    const Arguments& a = std::get<Arguments>(parsed);
    ExitStatus status = ExitStatus::Ok;
    switch (a.command) {
    case Command::Help: io_.out << address_tool::CliUsage::helpText(a.helpFor); break;
    case Command::Version: io_.out << address_tool::CliUsage::versionText(); break;
    case Command::List: status = list(a); break;
    case Command::Read: status = read(a); break;
    case Command::Write: status = write(a); break;
    }
    io_.out.flush();
    return status;
}

// Instruments without access do not make the command fail: the status is Ok as soon as one is
// present. With --json the fix is in the objects, so nothing is said of it on standard error,
// while -q still tells it there.
ExitStatus CliRunner::list(const Arguments& a)
{
    const std::vector<InstrumentEntry> present = link_.list();
    if (a.json) {
        io_.out << QString::fromUtf8(address_tool::CliReports::listJson(present));
    } else {
        if (!a.quiet)
            io_.out << address_tool::CliReports::listText(present);
        tellAccessFix(present);
    }
    return present.empty() ? fail(ExitStatus::NoInstrument, QStringLiteral("no instrument connected")) : ExitStatus::Ok;
}

// The instruments listed without access and, once, what to do about it.
void CliRunner::tellAccessFix(const std::vector<InstrumentEntry>& present)
{
    QStringList names;
    QString fix;
    for (const InstrumentEntry& i : present) {
        if (!i.accessible) {
            names.append(address_tool::TerminalText::escaped(i.name));
            fix = i.accessFix;
        }
    }
    if (!names.isEmpty())
        fail(ExitStatus::AccessRefused, QStringLiteral("no access to %1\n%2").arg(names.join(QStringLiteral(", ")), fix));
}

namespace {

// "NAME at NODE, NAME at NODE": enough to tell instruments of one name apart.
QString named(const std::vector<InstrumentEntry>& instruments)
{
    QStringList names;
    for (const InstrumentEntry& i : instruments)
        names.append(address_tool::TerminalText::escaped(i.name) + QStringLiteral(" at ") + address_tool::TerminalText::escaped(i.node));
    return names.join(QStringLiteral(", "));
}

} // namespace

// status is written only when nothing is returned, so a caller hands it on just in that case.
// Without a selector all instruments are candidates: with one connected no --device is needed,
// with two the message names both and the status is Usage.
std::optional<InstrumentEntry> CliRunner::choose(const std::vector<InstrumentEntry>& present, const QString& selector,
                                                 ExitStatus& status)
{
    if (present.empty()) {
        status = fail(ExitStatus::NoInstrument, QStringLiteral("no instrument connected"));
        return std::nullopt;
    }
    const std::vector<InstrumentEntry> matches = selector.isEmpty() ? present : address_tool::InstrumentChoice::matching(present, selector);
    if (matches.size() == 1)
        return matches.front();
    const QString asked = address_tool::TerminalText::escaped(selector);
    if (matches.empty()) {
        status = fail(ExitStatus::NoInstrument, QStringLiteral("no instrument '%1'; connected: %2").arg(asked, named(present)));
        return std::nullopt;
    }
    const QString what = selector.isEmpty() ? QStringLiteral("%1 instruments connected").arg(matches.size())
                                            : QStringLiteral("'%1' matches %2 instruments").arg(asked).arg(matches.size());
    status = fail(ExitStatus::Usage, QStringLiteral("%1 (%2); choose one with --device").arg(what, named(matches)));
    return std::nullopt;
}

ExitStatus CliRunner::read(const Arguments& a)
{
    ExitStatus status = ExitStatus::Ok;
    // The entry comes from the link's latest list, as read() requires, and is copied out before
    // that list goes away.
    const std::optional<InstrumentEntry> target = choose(link_.list(), a.device, status);
    if (!target)
        return status;
    const QString name = address_tool::TerminalText::escaped(target->name);
    if (!target->accessible)
        return fail(ExitStatus::AccessRefused, QStringLiteral("%1: no access: %2").arg(name, target->accessFix));
    const ReadResult r = link_.read(*target);
    // A stop is taken out before the general failure, because its exit status and its name come
    // from stopCause(), not from the link.
    if (r.status == LinkStatus::Stopped) {
        const StopCause stop = stopCause();
        return fail(stop.status, QStringLiteral("%1: read stopped by %2; nothing was changed").arg(name, stop.name));
    }
    if (r.status != LinkStatus::Ok)
        return fail(statusOf(r.status), QStringLiteral("%1: read failed: %2").arg(name, r.message));
    // Checked here so that decode() gets only a frame whose command word is the read's; a frame
    // under 4 bytes ends here too.
    if (commandWord(r.frame) != protocol::CMD_READ_ADDRESS)
        return fail(ExitStatus::TransferFailed, QStringLiteral("%1: read failed: the answer is not an address").arg(name));

    const address::AddressBlock::Decoded decoded = address::AddressBlock::decode(r.frame);
    // Leaves before any result is printed. parse() has refused --json and -q beside '--output -',
    // so no output asked for is dropped.
    if (a.output == QLatin1String("-"))
        return headerToStandardOutput(decoded.lines);
    if (a.json)
        io_.out << QString::fromUtf8(address_tool::CliReports::readJson(*target, decoded));
    else if (!a.quiet)
        io_.out << address_tool::CliReports::readText(*target, decoded);
    // The result is already on its way to standard output, so a file that cannot be saved shows
    // only in the message and the status.
    if (!a.output.isEmpty()) {
        if (const auto refusal = address::HeaderFileIo::save(a.output, address::HeaderLines::toText(decoded.lines)))
            return fail(refusal->lineRefused ? ExitStatus::LineRefused : ExitStatus::FileError, refusal->message);
    }
    return ExitStatus::Ok;
}

// read --output -: standard output carries the header file alone, so that it
// can be piped on; the result lines are left out.
ExitStatus CliRunner::headerToStandardOutput(const AddrLineTexts& lines)
{
    // The file is built whole before anything is printed, so a refused line leaves standard output
    // empty.
    const auto file = address::HeaderFile::fileFor(address::HeaderLines::toText(lines));
    if (const auto* error = std::get_if<LineError>(&file))
        return fail(ExitStatus::LineRefused, QStringLiteral("header not written to standard output: ") + error->text());
    io_.out << QString::fromUtf8(std::get<QByteArray>(file));
    return ExitStatus::Ok;
}

// Gives the lines as bytes, or nothing, with status set and the message printed. checkWrite() has
// made sure that exactly one of file and lines is given, so an empty a.file means the arguments.
std::optional<AddrLineTexts> CliRunner::linesToWrite(const Arguments& a, ExitStatus& status)
{
    std::variant<AddrLineTexts, LineError> lines;
    QString where;
    if (!a.file.isEmpty()) {
        if (a.file == QLatin1String("-") && !io_.in) {
            status = fail(ExitStatus::FileError, QStringLiteral("no standard input"));
            return std::nullopt;
        }
        const auto content = a.file == QLatin1String("-") ? address::HeaderFileIo::read(*io_.in, a.file) : address::HeaderFileIo::read(a.file);
        if (const auto* error = std::get_if<QString>(&content)) {
            status = fail(ExitStatus::FileError, *error);
            return std::nullopt;
        }
        lines = address::HeaderFile::parse(std::get<QByteArray>(content));
        where = a.file + QStringLiteral(": ");
    } else {
        lines = address::HeaderLines::toBytes(a.lines);
    }
    if (const auto* error = std::get_if<LineError>(&lines)) {
        status = fail(ExitStatus::LineRefused, where + error->text());
        return std::nullopt;
    }
    return std::get<AddrLineTexts>(lines);
}

// The results of a write are printed as each instrument is done, or, with
// --json, all at the end, once the command line was accepted (an empty list
// when no instrument was tried).
ExitStatus CliRunner::write(const Arguments& a)
{
    results_ = a.json ? Results::Json : a.quiet ? Results::None : Results::Text;
    // Drops the reports of an earlier write by the same runner.
    written_.clear();
    const ExitStatus status = writeAll(a);
    if (results_ == Results::Json)
        io_.out << QString::fromUtf8(address_tool::CliReports::writeJson(written_));
    return status;
}

ExitStatus CliRunner::writeAll(const Arguments& a)
{
    ExitStatus status = ExitStatus::Ok;
    // The lines are read and aligned before the instruments are listed, so a refused line ends the
    // command before the link is used.
    const std::optional<AddrLineTexts> given = linesToWrite(a, status);
    if (!given)
        return status;
    const auto aligned = address_tool::WriteFormat::align(*given, a.align);
    if (const auto* refused = std::get_if<std::vector<LineError>>(&aligned)) {
        for (const LineError& e : *refused)
            fail(ExitStatus::LineRefused, e.text());
        return fail(ExitStatus::LineRefused, QStringLiteral("nothing written"));
    }
    const AddrLineTexts& lines = std::get<AddrLineTexts>(aligned);

    const std::vector<InstrumentEntry> present = link_.list();
    if (!a.all) {
        const std::optional<InstrumentEntry> target = choose(present, a.device, status);
        if (!target)
            return status;
        const WritePayload payload = address_tool::WriteFormat::payload(lines, a.align, target->name);
        // Without access an empty transfer is passed on; reportWrite() tests accessible before it
        // looks at the transfer.
        return reportWrite(*target, payload, target->accessible ? transferWrite(link_, *target, payload) : WriteTransfer{});
    }
    if (present.empty())
        return fail(ExitStatus::NoInstrument, QStringLiteral("no instrument connected"));
    return writeEach(present, lines, a.align);
}

// write --all: the instruments written at once (WriteBatch), reported in
// list order. A stop wins over the failures before it: the status is the
// stop's, and the instruments not started are named.
ExitStatus CliRunner::writeEach(const std::vector<InstrumentEntry>& present, const AddrLineTexts& lines,
                                address_tool::WriteFormat::Align align)
{
    std::vector<WritePayload> payloads;
    for (const InstrumentEntry& target : present)
        payloads.push_back(address_tool::WriteFormat::payload(lines, align, target.name));
    // Sized in advance, since worker threads write to its elements and the vector must not move
    // them meanwhile.
    std::vector<WriteTransfer> transfers(present.size()); // each written by its own job only
    ExitStatus status = ExitStatus::Ok;
    bool stopped = false;
    const size_t started = address_tool::WriteBatch::run(
        link_, present.size(),
        [&](AddressLink& link, size_t i) {
            // An instrument without access keeps its default transfer, which counts as failed and
            // not as stopped, so the job returns true and signals no stop.
            if (present[i].accessible)
                transfers[i] = transferWrite(link, present[i], payloads[i]);
            return !transfers[i].stopped();
        },
        [&](size_t i) {
            // Keeps the first failure reported: NotVerified, AccessRefused, Ok ends as
            // NotVerified. A stop only sets the flag, as its status is fetched by stoppedBefore()
            // at the end.
            const ExitStatus one = reportWrite(present[i], payloads[i], transfers[i]);
            if (one == ExitStatus::Interrupted || one == ExitStatus::Terminated)
                stopped = true;
            else if (status == ExitStatus::Ok)
                status = one;
        });
    // Either sign is enough: an instrument reported as stopped, or a batch that ended before all
    // were started. With five present and three started, the fourth and fifth are named.
    if (stopped || started < present.size())
        return stoppedBefore(present.begin() + std::ptrdiff_t(started), present.end());
    return status;
}

// The write and, once it was acknowledged, the read-back. Touches nothing
// of the runner: write --all runs it on worker threads.
CliRunner::WriteTransfer CliRunner::transferWrite(AddressLink& link, const InstrumentEntry& target,
                                                  const WritePayload& payload)
{
    WriteTransfer t;
    t.write = link.write(target, payload);
    // readBack is set exactly when the write was acknowledged; reportWrite() relies on this.
    if (t.write.status == LinkStatus::Ok)
        t.readBack = link.read(target);
    return t;
}

// A stop during the read-back counts too: that instrument was written, but the user's stop still
// has to reach the batch.
bool CliRunner::WriteTransfer::stopped() const
{
    return write.status == LinkStatus::Stopped || (readBack && readBack->status == LinkStatus::Stopped);
}

// The result of one instrument's write: its line (or JSON object) and, when
// not verified, its message. An instrument without access was not tried.
ExitStatus CliRunner::reportWrite(const InstrumentEntry& target, const WritePayload& payload, const WriteTransfer& t)
{
    const QString name = address_tool::TerminalText::escaped(target.name);
    // Each outcome leaves through this lambda. The result line is printed, or the report kept for
    // JSON, before fail() gives the message, so a result stands before its explanation. It returns
    // the status it was given.
    const auto report = [&](const char* result, ExitStatus status, const QString& message) {
        const address_tool::CliReports::WriteReport done{target, QLatin1String(result), status, message};
        if (results_ == Results::Text) {
            io_.out << address_tool::CliReports::writeLine(done);
            io_.out.flush();
        } else if (results_ == Results::Json) {
            written_.push_back(done);
        }
        return status == ExitStatus::Ok ? status : fail(status, name + QStringLiteral(": ") + message);
    };
    // Has to come first: the transfer of such an instrument is a default one, whose status would
    // read as a failed write.
    if (!target.accessible)
        return report("no access", ExitStatus::AccessRefused, QStringLiteral("no access: ") + target.accessFix);

    const WriteResult& w = t.write;
    if (w.status != LinkStatus::Ok) {
        const auto [result, message] = writeNotDone(w, stopCause().name);
        return report(result, w.status == LinkStatus::Stopped ? stopCause().status : statusOf(w.status), message);
    }

    // Holds a value here, because a write that was not Ok has returned above.
    const ReadResult& r = *t.readBack;
    if (r.status == LinkStatus::Stopped)
        return report("stopped", stopCause().status,
                      QStringLiteral("written and acknowledged, but %1 stopped the read-back: not verified")
                          .arg(stopCause().name));
    if (r.status != LinkStatus::Ok)
        return report("not verified", ExitStatus::NotVerified, QStringLiteral("written, but the read-back failed: ") + r.message);
    if (commandWord(r.frame) != protocol::CMD_READ_ADDRESS)
        return report("not verified", ExitStatus::NotVerified, QStringLiteral("written, but the read-back is not an address"));
    if (const int line = firstDifferentLine(r.frame, payload))
        return report("not verified", ExitStatus::NotVerified,
                      QStringLiteral("written, but the read-back differs on line %1").arg(line));
    return report("verified", ExitStatus::Ok, {});
}

// After a stop in a write --all: names the instruments left untouched.
ExitStatus CliRunner::stoppedBefore(std::vector<InstrumentEntry>::const_iterator rest,
                                    std::vector<InstrumentEntry>::const_iterator end)
{
    const ExitStatus status = stopCause().status;
    QStringList names;
    // When the stop hit the last instrument the range is empty and only the status is returned.
    // The names go to standard error in every output mode; the JSON results hold only the
    // instruments that were reported.
    for (; rest != end; ++rest)
        names.append(address_tool::TerminalText::escaped(rest->name));
    if (!names.isEmpty())
        fail(status, QStringLiteral("not written: ") + names.join(QStringLiteral(", ")));
    return status;
}

} // namespace lydrano::address_tool
