// The command line of lydrano-address: the forms it takes, and the usage
// errors, each with the message that tells the user what is wrong.

#include "tools/lydrano-address/CliArguments.h"

#include <QTest>

using lydrano::address_tool::CliArguments::Arguments;
using lydrano::address_tool::CliArguments::Command;
using lydrano::address_tool::CliArguments::UsageError;

// Feeds argument lists to CliArguments::parse and compares the outcome with tables. QtTest runs a
// test slot once for each row that the slot of the same name ending in _data adds, so a new case
// is a new row. The result of parse is a variant: accepted and helpAndResults want the Arguments
// alternative and compare its fields, refused wants the UsageError and compares its message. Rows
// share no state, since each run of a slot calls parse afresh.
class TestCliArguments : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void helpAndResults_data();
    void helpAndResults();
    void refused_data();
    void refused();
};

// A row streams its values in the order of the addColumn calls, and QtTest insists that each value
// has exactly its column's type. To check another field of Arguments here, add a column, a value
// in each row and a QTEST in accepted().
void TestCliArguments::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("all");
    // accepted() turns an empty optional into -1 before it compares, so that "no --align given"
    // fits in an int column.
    QTest::addColumn<int>("align"); // -1: none
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("lines");

    // The enumerators are cast because the columns are declared int; the test slots cast the
    // parsed values the same way.
    const int list = int(Command::List), read = int(Command::Read), write = int(Command::Write);
    const int help = int(Command::Help), version = int(Command::Version);
    const int center = int(lydrano::address::Alignment::Kind::Center), indented = int(lydrano::address::Alignment::Kind::Indented);
    QTest::newRow("list") << QStringList{"list"} << list << "" << false << -1 << false << "" << "" << QStringList{};
    QTest::newRow("list --json") << QStringList{"list", "--json"} << list << "" << false << -1 << true << "" << ""
                                 << QStringList{};
    // The value runs from the first = to the end of the argument. Split at the last =, this one
    // would give the value "0815)".
    QTest::newRow("read, device with = and blanks in the name")
        << QStringList{"read", "--device=ZENOlite K41 (Serial=0815)"} << read << "ZENOlite K41 (Serial=0815)" << false
        << -1 << false << "" << "" << QStringList{};
    QTest::newRow("read, every option, value as next argument")
        << QStringList{"read", "--output", "h.txt", "--json", "--device", "/dev/hidraw3"} << read << "/dev/hidraw3"
        << false << -1 << true << "" << "h.txt" << QStringList{};
    QTest::newRow("write --all --align center, two lines")
        << QStringList{"write", "--all", "--align", "center", "Q V T", "Lindenweg 27"} << write << "" << true << center
        << false << "" << "" << QStringList{"Q V T", "Lindenweg 27"};
    // Lines keep their order, abc then def, although an option stands between them. A value joined
    // with = and a value in the next argument may be mixed in one command.
    QTest::newRow("write, options between and after lines")
        << QStringList{"write", "abc", "--align=indented", "def", "--device", "0815"} << write << "0815" << false
        << indented << false << "" << "" << QStringList{"abc", "def"};
    QTest::newRow("write --file") << QStringList{"write", "--file", "h.txt"} << write << "" << false << -1 << false
                                  << "h.txt" << "" << QStringList{};
    // After -- nothing is read as an option: "--all" becomes the second line, and the all column
    // stays false.
    QTest::newRow("write, -- lets a line begin with a dash")
        << QStringList{"write", "--", "-abc", "--all"} << write << "" << false << -1 << false << "" << ""
        << QStringList{"-abc", "--all"};
    QTest::newRow("write, empty arguments are empty lines, - is a line")
        << QStringList{"write", "", "-", ""} << write << "" << false << -1 << false << "" << ""
        << QStringList{"", "-", ""};
    QTest::newRow("write, five lines") << QStringList{"write", "1", "2", "3", "4", "5"} << write << "" << false << -1
                                       << false << "" << "" << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("--help") << QStringList{"--help"} << help << "" << false << -1 << false << "" << "" << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << help << "" << false << -1 << false << "" << "" << QStringList{};
    // A request for help is met before the demands of the command are checked: a write with
    // neither --file nor lines is refused in refused_data, but not when --help is there.
    QTest::newRow("--help after an incomplete write")
        << QStringList{"write", "--help"} << help << "" << false << -1 << false << "" << "" << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << version << "" << false << -1 << false << "" << ""
                               << QStringList{};
    QTest::newRow("--version after a command")
        << QStringList{"read", "--version"} << version << "" << false << -1 << false << "" << "" << QStringList{};
}

// The error is looked for first, because std::get would throw on the other alternative. QFAIL
// prints the parser's message and leaves the slot, so the comparisons run on parsed arguments
// only.
void TestCliArguments::accepted()
{
    QFETCH(QStringList, args);
    const auto parsed = lydrano::address_tool::CliArguments::parse(args);
    if (const auto* error = std::get_if<UsageError>(&parsed))
        QFAIL(qPrintable(error->message));
    const Arguments& a = std::get<Arguments>(parsed);
    QTEST(int(a.command), "command");
    QTEST(a.device, "device");
    QTEST(a.all, "all");
    QTEST(a.align ? int(*a.align) : -1, "align");
    QTEST(a.json, "json");
    QTEST(a.file, "file");
    QTEST(a.output, "output");
    QTEST(a.lines, "lines");
}

// help COMMAND and COMMAND --help ask for that command's help; -q and
// --json choose how the results are shown.
void TestCliArguments::helpAndResults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("command");
    // Command::Help here means the whole help, not that of one command. It is also the value
    // expected in rows that ask for no help at all, so it is the field's default.
    QTest::addColumn<int>("helpFor");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("json");

    const int list = int(Command::List), read = int(Command::Read), write = int(Command::Write);
    const int help = int(Command::Help);
    QTest::newRow("help") << QStringList{"help"} << help << help << false << false;
    QTest::newRow("help write") << QStringList{"help", "write"} << help << write << false << false;
    QTest::newRow("read --help") << QStringList{"read", "--help"} << help << read << false << false;
    // The json column is false although --json comes first: a request for help drops the options
    // read before it.
    QTest::newRow("list -h after an option") << QStringList{"list", "--json", "-h"} << help << list << false << false;
    // With --help in first place the word after it is not looked at, whereas "help write" above
    // gives helpFor write.
    QTest::newRow("--help before a command is the whole help") << QStringList{"--help", "write"} << help << help << false
                                                               << false;
    QTest::newRow("list -q") << QStringList{"list", "-q"} << list << help << true << false;
    QTest::newRow("read --quiet --output FILE") << QStringList{"read", "--quiet", "--output", "h.txt"} << read << help
                                                << true << false;
    QTest::newRow("write -q --all") << QStringList{"write", "-q", "--all", "abc"} << write << help << true << false;
    QTest::newRow("write --json") << QStringList{"write", "--json", "abc"} << write << help << false << true;
    // Only the flags are compared in this table, so the row shows that quiet stays false; that
    // such an argument becomes a line is checked in accepted_data.
    QTest::newRow("write, -q after -- is a line") << QStringList{"write", "--", "-q"} << write << help << false << false;
}

void TestCliArguments::helpAndResults()
{
    QFETCH(QStringList, args);
    const auto parsed = lydrano::address_tool::CliArguments::parse(args);
    const auto* a = std::get_if<Arguments>(&parsed);
    const auto* error = std::get_if<UsageError>(&parsed);
    // QVERIFY2 leaves the slot when it fails, so the pointer is not used below unless parse
    // succeeded. On a row that parsed, error is null, hence the test before its message is read.
    QVERIFY2(a, qPrintable(error ? error->message : QString()));
    QTEST(int(a->command), "command");
    QTEST(int(a->helpFor), "helpFor");
    QTEST(a->quiet, "quiet");
    QTEST(a->json, "json");
}

// Messages are compared whole, so a change of wording in the parser needs the same change here.
// Rows for a conflict or a bad value also carry a line such as "a" where write needs one, so that
// the lack of lines is not the mistake reported.
void TestCliArguments::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
    // The first argument has to be the command, unless it asks for help or the version. An option
    // in that place is reported as an unknown command.
    QTest::newRow("option before the command") << QStringList{"--json", "list"} << "unknown command '--json'";
    QTest::newRow("list with --device") << QStringList{"list", "--device", "x"} << "list takes no option --device";
    QTest::newRow("read with --all") << QStringList{"read", "--all"} << "read takes no option --all";
    QTest::newRow("read with --align") << QStringList{"read", "--align", "left"} << "read takes no option --align";
    QTest::newRow("write with --output") << QStringList{"write", "--output", "f", "a"} << "write takes no option --output";
    // An option that no command knows gets the same message as one that belongs to another
    // command. The runner's test of the help texts searches for the words "takes no option", so
    // they must stay in both cases.
    QTest::newRow("unknown option") << QStringList{"write", "--colour", "a"} << "write takes no option --colour";
    QTest::newRow("read with a line") << QStringList{"read", "abc"} << "read takes no argument 'abc'";
    QTest::newRow("value missing at the end") << QStringList{"read", "--device"} << "--device needs a value";
    // An empty value counts as no value in both forms, = and next argument. This differs from
    // lines, where accepted_data takes empty arguments.
    QTest::newRow("empty value after =") << QStringList{"read", "--device="} << "--device needs a value";
    QTest::newRow("empty value as argument") << QStringList{"write", "--file", ""} << "--file needs a value";
    QTest::newRow("value on a flag") << QStringList{"list", "--json=yes"} << "--json takes no value";
    QTest::newRow("option twice") << QStringList{"read", "--json", "--json"} << "--json given twice";
    // Repeats are found by option, not by spelling: the second --device is refused even though it
    // is written in the other form and has another value.
    QTest::newRow("option twice, both forms") << QStringList{"read", "--device=a", "--device", "b"} << "--device given twice";
    QTest::newRow("unknown alignment") << QStringList{"write", "--align", "middle", "a"}
                                       << "--align takes left, indented, center or right, not 'middle'";
    QTest::newRow("alignment in capitals") << QStringList{"write", "--align=Center", "a"}
                                           << "--align takes left, indented, center or right, not 'Center'";
    QTest::newRow("--all with --device") << QStringList{"write", "--all", "--device", "x", "a"}
                                         << "write takes --device or --all, not both";
    QTest::newRow("--file with lines") << QStringList{"write", "--file", "h.txt", "a"} << "write takes --file or lines, not both";
    QTest::newRow("write without lines") << QStringList{"write", "--all"} << "write needs --file FILE or the lines to write";
    QTest::newRow("six lines") << QStringList{"write", "1", "2", "3", "4", "5", "6"} << "write takes at most five lines, not 6";
    QTest::newRow("help on two commands") << QStringList{"help", "read", "write"} << "help takes one command, not 2 arguments";
    QTest::newRow("help on an unknown command") << QStringList{"help", "frobnicate"}
                                                << "no help on 'frobnicate': the commands are list, read and write";
    QTest::newRow("-q with --json") << QStringList{"write", "-q", "--json", "a"}
                                    << "-q leaves out the results that --json writes: give one of them";
    // The conflict lies in the "-", not in --output: helpAndResults_data accepts --quiet with
    // --output h.txt, where the header goes to a file and standard output can stay empty.
    QTest::newRow("-q with the header file on standard output")
        << QStringList{"read", "--output=-", "--quiet"}
        << "-q leaves out what --output - writes to standard output: give one of them";
    // Both spellings set one option, and the message names it by its long form even though -q came
    // first.
    QTest::newRow("-q and --quiet") << QStringList{"list", "-q", "--quiet"} << "--quiet given twice";
    QTest::newRow("--quiet with a value") << QStringList{"list", "--quiet=yes"} << "--quiet takes no value";
    QTest::newRow("read --json with the header file on standard output") << QStringList{"read", "--output", "-", "--json"}
                                                                        << "--json and --output - both write standard output";
}

// The row fails with "accepted" when parse returns arguments. QVERIFY2 then leaves the slot, so
// the message below is not read through a null pointer.
void TestCliArguments::refused()
{
    QFETCH(QStringList, args);
    const auto parsed = lydrano::address_tool::CliArguments::parse(args);
    const auto* error = std::get_if<UsageError>(&parsed);
    QVERIFY2(error, "accepted");
    QTEST(error->message, "message");
}

// The main function made here creates no QCoreApplication, so the parser has to work without one.
// The .moc file is included because a class with Q_OBJECT is defined in this .cpp.
QTEST_APPLESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
