#pragma once
// The command line of lydrano-address, parsed into a value; a command line
// that does not fit is a UsageError, whose message names what is wrong.
//
//   lydrano-address list [--json]
//   lydrano-address read [--device SEL] [--json] [--output FILE]
//   lydrano-address write [--device SEL | --all] [--align KIND] (--file FILE | LINE...)
//   lydrano-address --help | -h | --version       (also after a command)
//
// Options come after the command, in any order, each at most once, as
// "--name value" or "--name=value". "--" ends the options, so that a line may
// begin with "-". The command line gives at most five lines; an empty
// argument is an empty line. read takes --json or --output -, not both: each
// would fill standard output.

#include "tools/lydrano-address/WriteFormat.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace CliArguments {

enum class Command { Help, Version, List, Read, Write };

struct Arguments {
    Command command = Command::Help;
    QString device;          // --device: display name, serial or node; empty when not given
    bool all = false;        // --all
    WriteFormat::Align align; // --align; nullopt: the lines as given
    bool json = false;       // --json
    QString file;            // --file; "-": standard input
    QString output;          // --output; "-": standard output
    QStringList lines;       // the lines given as arguments
};

struct UsageError {
    QString message;
};

// The arguments after the program name.
std::variant<Arguments, UsageError> parse(const QStringList& args);

} // namespace CliArguments
