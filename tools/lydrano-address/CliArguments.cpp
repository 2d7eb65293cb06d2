/*
 * Turns the argument list into an Arguments value in one pass from left to right, or stops at the
 * first thing that does not fit and returns a UsageError. One table holds the commands and the
 * options each takes; parse() finds the command there before it reads the options, which are
 * checked against that row. Each accepted option goes to store(), and rules that concern several
 * options together run after the loop, when all of them are known.
 */
#include "tools/lydrano-address/CliArguments.h"

#include <optional>

namespace lydrano::address_tool::CliArguments {
namespace {

using address::Alignment::Kind;

struct CommandInfo {
    const char* name;
    Command command;
    QStringList options; // the options it takes, besides --help and --version
};

const std::array<CommandInfo, 3>& commands()
{
    static const std::array<CommandInfo, 3> table{{
        {"list", Command::List, {"--json", "--quiet"}},
        {"read", Command::Read, {"--device", "--json", "--quiet", "--output"}},
        {"write", Command::Write, {"--device", "--all", "--align", "--file", "--json", "--quiet"}},
    }};
    return table;
}

// Null for a name that is not in the table. 'help' is not in it, as parse() handles that word
// itself, so 'help help' is an unknown command to helpFor().
const CommandInfo* commandNamed(const QString& name)
{
    for (const CommandInfo& c : commands()) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// Names the flags and takes everything else for an option with a value, so a new flag must be
// added here, or it would swallow the next argument. It is asked only about options that the
// command's table row has.
bool takesValue(const QString& option)
{
    return option != QLatin1String("--json") && option != QLatin1String("--all") && option != QLatin1String("--quiet");
}

// nullopt is an unknown name. In Arguments the same nullopt means that the lines stay as given, so
// store() has to refuse it at once.
std::optional<Kind> alignKind(const QString& name)
{
    if (name == QLatin1String("left")) return Kind::Left;
    if (name == QLatin1String("indented")) return Kind::Indented;
    if (name == QLatin1String("center")) return Kind::Center;
    if (name == QLatin1String("right")) return Kind::Right;
    return std::nullopt;
}

// Stores one option; a message when its value is not allowed.
std::optional<QString> store(Arguments& a, const QString& option, const QString& value)
{
    // Catches both forms of an empty value, '--file=' and '--file' followed by an empty argument:
    // an empty string in Arguments means that the option was not given.
    if (value.isEmpty() && takesValue(option))
        return QStringLiteral("%1 needs a value").arg(option);
    if (option == QLatin1String("--device")) {
        a.device = value;
    } else if (option == QLatin1String("--all")) {
        a.all = true;
    } else if (option == QLatin1String("--json")) {
        a.json = true;
    } else if (option == QLatin1String("--quiet")) {
        a.quiet = true;
    } else if (option == QLatin1String("--file")) {
        a.file = value;
    } else if (option == QLatin1String("--output")) {
        a.output = value;
    } else if (option == QLatin1String("--align")) {
        a.align = alignKind(value);
        if (!a.align)
            return QStringLiteral("--align takes left, indented, center or right, not '%1'").arg(value);
    }
    return std::nullopt;
}

// help, help COMMAND.
std::variant<Arguments, UsageError> helpFor(const QStringList& args)
{
    if (args.size() > 2)
        return UsageError{QStringLiteral("help takes one command, not %1 arguments").arg(args.size() - 1)};
    if (args.size() == 1)
        return Arguments{};
    const CommandInfo* info = commandNamed(args[1]);
    if (!info)
        return UsageError{QStringLiteral("no help on '%1': the commands are list, read and write").arg(args[1])};
    return Arguments{.helpFor = info->command};
}

std::optional<QString> checkWrite(const Arguments& a)
{
    if (a.all && !a.device.isEmpty())
        return QStringLiteral("write takes --device or --all, not both");
    if (!a.file.isEmpty() && !a.lines.isEmpty())
        return QStringLiteral("write takes --file or lines, not both");
    // The list counts arguments, not characters: one empty argument is one empty line and passes.
    if (a.file.isEmpty() && a.lines.isEmpty())
        return QStringLiteral("write needs --file FILE or the lines to write");
    if (a.lines.size() > AddrLineCount)
        return QStringLiteral("write takes at most five lines, not %1").arg(a.lines.size());
    return std::nullopt;
}

} // namespace

QStringList optionsOf(Command command)
{
    for (const CommandInfo& c : commands()) {
        if (c.command == command)
            return c.options;
    }
    return {};
}

std::variant<Arguments, UsageError> parse(const QStringList& args)
{
    if (args.isEmpty())
        return UsageError{QStringLiteral("no command given")};
    Arguments a;
    const QString& first = args.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return a;
    if (first == QLatin1String("--version")) {
        a.command = Command::Version;
        return a;
    }
    if (first == QLatin1String("help"))
        return helpFor(args);
    const CommandInfo* info = commandNamed(first);
    if (!info)
        return UsageError{QStringLiteral("unknown command '%1'").arg(first)};
    a.command = info->command;

    QStringList seen;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone '-' is an argument here. As the value of an option, as in '--file -', it is taken
        // further down and does not come through this test.
        if (optionsEnded || !arg.startsWith(QLatin1String("-")) || arg == QLatin1String("-")) {
            if (a.command != Command::Write)
                return UsageError{QStringLiteral("%1 takes no argument '%2'").arg(QLatin1String(info->name), arg)};
            a.lines.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help and version win over whatever follows them and over what was stored so far, but not
        // over a mistake already met to their left.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return Arguments{.helpFor = info->command};
        if (arg == QLatin1String("--version"))
            return Arguments{.command = Command::Version};

        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // '--align=left' has its '=' at index 7, which gives the option '--align' and the value
        // 'left'. Only the first '=' splits, so a value may contain more of them. -q becomes
        // --quiet before the checks below, so '-q --quiet' counts as given twice.
        const QString option = arg == QLatin1String("-q") ? QStringLiteral("--quiet") : eq < 0 ? arg : arg.left(eq);
        if (!info->options.contains(option))
            return UsageError{QStringLiteral("%1 takes no option %2").arg(QLatin1String(info->name), option)};
        if (seen.contains(option))
            return UsageError{QStringLiteral("%1 given twice").arg(option)};
        seen.append(option);
        QString value;
        if (eq >= 0) {
            if (!takesValue(option))
                return UsageError{QStringLiteral("%1 takes no value").arg(option)};
            value = arg.mid(eq + 1);
        } else if (takesValue(option)) {
            // The next argument is the value whatever it looks like: '--device --json' asks for a
            // device named '--json'.
            if (++i == args.size())
                return UsageError{QStringLiteral("%1 needs a value").arg(option)};
            value = args[i];
        }
        if (auto message = store(a, option, value))
            return UsageError{*message};
    }
    if (a.command == Command::Read && a.json && a.output == QLatin1String("-"))
        return UsageError{QStringLiteral("--json and --output - both write standard output")};
    if (a.quiet && a.json)
        return UsageError{QStringLiteral("-q leaves out the results that --json writes: give one of them")};
    if (a.quiet && a.output == QLatin1String("-"))
        return UsageError{QStringLiteral("-q leaves out what --output - writes to standard output: give one of them")};
    if (a.command == Command::Write) {
        if (auto message = checkWrite(a))
            return UsageError{*message};
    }
    return a;
}

} // namespace lydrano::address_tool::CliArguments
