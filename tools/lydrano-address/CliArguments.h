#pragma once
// The command line of lydrano-address, parsed into a value; a command line
// that does not fit is a UsageError, whose message names what is wrong.
//
//   lydrano-address list [--json | -q]
//   lydrano-address read [--device SEL] [--json | -q] [--output FILE]
//   lydrano-address write [--device SEL | --all] [--align KIND] [--json | -q] (--file FILE | LINE...)
//   lydrano-address help [COMMAND]
//   lydrano-address --help | -h | --version       (also after a command: COMMAND --help
//                                                  is help COMMAND)
//
// Options come after the command, in any order, each at most once, as
// "--name value" or "--name=value". "--" ends the options, so that a line may
// begin with "-". The command line gives at most five lines; an empty
// argument is an empty line. read takes --json or --output -, not both: each
// would fill standard output. -q (--quiet) leaves the results out, so it is
// given with neither --json nor --output -.

#include "tools/lydrano-address/WriteFormat.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace lydrano::address_tool::CliArguments {

enum class Command { Help, Version, List, Read, Write };

struct Arguments {
    Command command = Command::Help;
    Command helpFor = Command::Help; // with Help: whose help (Help itself: the whole help)
    QString device;          // --device: display name, serial or node; empty when not given
    bool all = false;        // --all
    address_tool::WriteFormat::Align align; // --align; nullopt: the lines as given
    bool json = false;       // --json
    bool quiet = false;      // -q, --quiet
    QString file;            // --file; "-": standard input
    QString output;          // --output; "-": standard output
    QStringList lines;       // the lines given as arguments
};

struct UsageError {
    QString message;
};

// The arguments after the program name.
std::variant<Arguments, UsageError> parse(const QStringList& args);

// The long options a command takes besides --help and --version, in the
// order its help lists them; none for Help and Version.
QStringList optionsOf(Command command);

} // namespace lydrano::address_tool::CliArguments
