#include "tools/lydrano-address/CliUsage.h"

namespace CliUsage {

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

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: lydrano-address COMMAND [OPTION]...\n"
        "Read and write the five-line address header of Tormel7 and ZENOlite instruments.\n"
        "\n"
        "Commands:\n"
        "  list [--json]                 the connected instruments: name, node, VID:PID,\n"
        "                                access\n"
        "  read [--device SEL] [--json] [--output FILE]\n"
        "                                the five lines stored in an instrument and the\n"
        "                                alignment mark of line 1 (none, center, right)\n"
        "  write [--device SEL | --all] [--align KIND] (--file FILE | LINE...)\n"
        "                                write up to five lines, read them back and verify\n"
        "\n"
        "Options:\n"
        "  --device SEL    the instrument by display name, serial number or node,\n"
        "                  else by VID:PID (152a:83f1), else by a part of the name in\n"
        "                  any case (zenolite); needed when more than one is\n"
        "                  connected; one that matches several is refused\n"
        "  --all           write every connected instrument, one report line each\n"
        "  --align KIND    left, indented, center or right, as the window's buttons;\n"
        "                  ZENOlite instruments get center and right as alignment marks\n"
        "  --file FILE     the lines from a header file (\"-\" reads standard input)\n"
        "  --output FILE   also save the lines read as a header file; \"-\" writes it to\n"
        "                  standard output instead of the results (not with --json)\n"
        "  --json          results as JSON\n"
        "  -h, --help      this text\n"
        "  --version       the version\n"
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
    for (const StatusText& s : ExitStatuses)
        text += QStringLiteral("  %1  %2\n").arg(code(s.status), 3).arg(QLatin1String(s.meaning));
    text += QStringLiteral("With --all, the status of the first instrument that failed; Ctrl+C stops\n"
                           "the run there and writes no further instrument. A write is never cut short\n"
                           "between its data reports: the stop waits until the last one is out. A\n"
                           "second Ctrl+C ends the program at once.\n");
    return text;
}

QString versionText()
{
    return QStringLiteral("lydrano-address " LYDRANO_VERSION "\n");
}

} // namespace CliUsage
