/*
 * Builds the help and version texts as QStrings out of constant tables for commands, options and
 * exit statuses. The general help prints the tables whole, while a command's help takes its entry
 * from the command table and asks CliArguments which options to show, looking up each one's text
 * by name. Both read the same entries, so a wording changed in a table changes in both. Layout
 * lives in the strings themselves: blanks, line breaks and column positions are typed in, and
 * nothing wraps or aligns them later. The functions keep no state and can be called in any order.
 */
#include "tools/lydrano-address/CliUsage.h"

#include "tools/lydrano-address/CliArguments.h"

using lydrano::address_tool::CliArguments::Command;

namespace lydrano::address_tool::CliUsage {

// The general help prints these in the order they stand here, without sorting. The extern
// declaration in the header gives the table external linkage, which a const at namespace scope
// would otherwise lack.
const std::array<StatusText, 10> ExitStatuses{{
    {ExitStatus::Ok, "all went well (every write read back and verified)"},
    {ExitStatus::Usage, "usage error, or more than one instrument and none chosen"},
    {ExitStatus::NoInstrument, "no instrument connected, or none matches --device"},
    {ExitStatus::AccessRefused, "this user may not open the instrument"},
    {ExitStatus::LineRefused, "a line or header file refused; nothing written"},
    {ExitStatus::TransferFailed, "the read or write failed"},
    {ExitStatus::NotVerified, "written, but the read-back failed or differs"},
    {ExitStatus::FileError, "--file could not be read or --output not written"},
    {ExitStatus::Interrupted, "stopped by Ctrl+C; the message says what the instrument may hold"},
    {ExitStatus::Terminated, "stopped by SIGTERM, as by Ctrl+C"},
}};

namespace {

// The synopsis has no final line break, because both help texts add one after it; summary and
// description must each end with their own.
struct CommandText {
    Command command;
    const char* synopsis; // after "lydrano-address "
    const char* summary;  // what it does, lines indented to column 32
    const char* description; // its own help's first lines
};

// The size is written out: an extra entry without a larger number fails to compile, and a number
// too large leaves trailing entries with null strings.
const std::array<CommandText, 3> Commands{{
    {Command::List, "list [--json | -q]", "the connected instruments: name, node, VID:PID,\n"
                                          "                                access\n",
     "The connected instruments, one a line: display name, node, VID:PID and\n"
     "whether this user may open it (ok, no access).\n"},
    {Command::Read, "read [--device SEL] [--json | -q] [--output FILE]",
     "the five lines stored in an instrument and the\n"
     "                                alignment mark of line 1 (none, center, right)\n",
     "The five lines stored in an instrument and the alignment mark of line 1\n"
     "(none, center, right).\n"},
    {Command::Write, "write [--device SEL | --all] [--align KIND] [--json | -q]\n"
                     "        (--file FILE | LINE...)",
     "write up to five lines, read them back and verify\n",
     "Writes up to five lines into an instrument (or all of them), reads them\n"
     "back and compares; one result line each: verified, not verified, failed,\n"
     "no access, not written or stopped.\n"},
}};

// Each text must end with a line break, since entries are joined with nothing between them.
struct OptionText {
    const char* name; // as CliArguments knows it
    const char* text; // its lines in the help, indented
};

// The general help shows these in table order. The "up to 8 at once" under --all is plain text
// that repeats the worker limit DeviceLink::workers() returns, so the two have to be changed
// together.
const std::array<OptionText, 7> Options{{
    {"--device", "  --device SEL    the instrument by display name, serial number or node,\n"
                 "                  else by VID:PID (152a:83f1), else by a part of the name in\n"
                 "                  any case (zenolite); needed when more than one is\n"
                 "                  connected; one that matches several is refused\n"},
    {"--all", "  --all           write every connected instrument, up to 8 at once; one\n"
              "                  result line each, in the order list shows them\n"},
    {"--align", "  --align KIND    left, indented, center or right, as the window's buttons;\n"
                "                  ZENOlite instruments get center and right as alignment marks\n"},
    {"--file", "  --file FILE     the lines from a header file (\"-\" reads standard input)\n"},
    {"--output", "  --output FILE   also save the lines read as a header file; \"-\" writes it to\n"
                 "                  standard output instead of the results (not with --json)\n"},
    {"--json", "  --json          results as JSON; for write, one object per instrument\n"
               "                  with its result\n"},
    {"--quiet", "  -q, --quiet     no result lines: only the exit status, and the messages\n"
                "                  on standard error\n"},
}};

// Kept out of Options because both helps append it unconditionally, whatever optionsOf() gives for
// a command.
const char* const CommonOptions = "  -h, --help      this text\n"
                                  "  --version       the version\n";

// The match is exact and on the long name: "--quiet" finds its entry, "-q" does not. A name
// without an entry gives an empty string, so that option drops out of a command's help without any
// error.
QString optionText(const QString& name)
{
    for (const OptionText& o : Options) {
        if (name == QLatin1String(o.name))
            return QLatin1String(o.text);
    }
    return {};
}

} // namespace

QString helpText()
{
    QString text = QStringLiteral("Usage: lydrano-address COMMAND [OPTION]...\n"
                                  "Read and write the five-line address header of Tormel7 and ZENOlite instruments.\n"
                                  "\n"
                                  "Commands:\n");
    // The synopsis gets a line of its own and the summary starts below it after 32 blanks, the
    // indent its continuation lines repeat. No break follows %2, as the summary brings one.
    for (const CommandText& c : Commands)
        text += QStringLiteral("  %1\n                                %2").arg(QLatin1String(c.synopsis), QLatin1String(c.summary));
    // The help command has no entry in Commands, so its lines are written here by hand in the same
    // columns.
    text += QStringLiteral("  help [COMMAND]                this text, or a command's own options\n"
                           "                                (also COMMAND --help)\n"
                           "\n"
                           "Options:\n");
    for (const OptionText& o : Options)
        text += QLatin1String(o.text);
    text += QLatin1String(CommonOptions);
    // The limits named here (24 characters, five lines, 4 KiB) are literal text, not taken from
    // constants, and must be edited by hand when the checks change.
    text += QStringLiteral(
        "\n"
        "A header file holds five lines of UTF-8 text (LF or CRLF). A line has at\n"
        "most 24 characters, all in the Windows-1252 code page; a longer line, a\n"
        "sixth line or another character is refused, naming line and column.\n"
        "Only a regular file (or standard input) of at most 4 KiB is read. A save\n"
        "that fails keeps the old file.\n"
        "Put \"--\" before lines that begin with \"-\".\n"
        "\n"
        "Results go to standard output, messages to standard error.\n"
        "Exit status:\n");
    // The width of 3 right-aligns the number: a one-digit status gets two leading blanks, so the
    // meanings start in one column.
    for (const StatusText& s : ExitStatuses)
        text += QStringLiteral("  %1  %2\n").arg(code(s.status), 3).arg(QLatin1String(s.meaning));
    text += QStringLiteral("With --all, the status of the first instrument in list order that failed;\n"
                           "Ctrl+C starts no further instrument and names those not written; the\n"
                           "writes under way end as a stop may end them. A write is never cut short\n"
                           "between its data reports: the stop waits until the last one is out. A\n"
                           "second Ctrl+C ends the program at once.\n");
    return text;
}

QString helpText(Command command)
{
    for (const CommandText& c : Commands) {
        if (c.command != command)
            continue;
        // The description's own line break plus the one after %2 make the blank line before
        // "Options:".
        QString text = QStringLiteral("Usage: lydrano-address %1\n%2\nOptions:\n")
                           .arg(QLatin1String(c.synopsis), QLatin1String(c.description));
        // Here the order is that of optionsOf(), not that of the Options table.
        for (const QString& option : address_tool::CliArguments::optionsOf(command))
            text += optionText(option);
        text += QLatin1String(CommonOptions);
        text += QStringLiteral("\nThe exit statuses: lydrano-address --help.\n");
        return text;
    }
    // Reached for a command without an entry in Commands, which gets the general help instead of
    // an empty text.
    return helpText();
}

// LYDRANO_VERSION has to be a quoted string literal, since it is joined to its neighbours at
// compile time; a bare number would not compile.
QString versionText()
{
    return QStringLiteral("lydrano-address " LYDRANO_VERSION "\n");
}

} // namespace lydrano::address_tool::CliUsage
