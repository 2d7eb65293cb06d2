/*
 * Turns "--name value" words into EmulatorOptions through two lookup tables, one for options that
 * take a value and one for bare flags. parseOptions starts from the defaults and passes the words
 * to applyOptions, which edits a copy and moves it back only once the last word has been accepted.
 * The value table holds setters that check and store one value each; small factories build them
 * from a field and its limits, so a plain new option needs one row there and a line in UsageText.
 * splitWords cuts a control line into the words that applyOptions takes.
 */
#include "tools/uhid-instrument/EmulatorOptions.h"

#include "tools/uhid-instrument/HexText.h"

#include <charconv>
#include <functional>
#include <map>

namespace lydrano::uhid_instrument {

// The defaults and limits named here are plain text, so they have to be changed together with
// EmulatorOptions and the two tables below.
const char* const UsageText = R"(usage: uhid-instrument [options]
Creates a kernel HID device through /dev/uhid and answers its reports with the
virtual instrument. Prints "ready /dev/hidrawN" once the hidraw node exists.
Ends on SIGTERM or SIGINT (or the control command "quit") with UHID_DESTROY,
which the programs using the device see as an unplug.

Device:
  --vid HEX             USB vendor ID (default 152a)
  --pid HEX             USB product ID (default 83f0)
  --product TEXT        product string (default: none)
  --serial TEXT         serial number string (default: none)
  --output-bytes N      output report size without the report ID byte (default 64)
Instrument:
  --block HEX           address block, up to 125 bytes (rest zero)
  --busy-polls N        answer busy to the next N fetches after an output report
  --busy-at N|every     ... after output report N (0-based) only, or after every one (default)
  --echo HEX            echo this command word in every answer (ffff: the FF FF answer)
  --fail-sets           set-output-report transfers fail
  --fail-gets           get-input-report transfers fail
  --count-byte N        byte 4 of every answer part
  --total N             byte 3 (T) of every answer part
  --fill-past-end       parts past the answer's end carry filler words
  --input-bytes N       each fetch delivers only the first N bytes of the
                        64-byte input report, report ID included (default 64)
  --store-each-report   a write stores each data report's words as it
                        arrives (a write cut short leaves old and new lines)
  --unplug-after N      unplug (destroy the device and end) after N transfers
Test hooks:
  --push-every MS       send an unsolicited input report every MS ms:
                        00 00 02 02 then a 32-bit counter (high byte first), from 0
  --commands            read control commands from standard input, one a line:
                          input HEX     send HEX as an unsolicited input report
                          push N        send the next N reports of the --push-every series
                          set OPTIONS   change instrument options (as above)
                          quit          destroy the device and end
  --log FILE            append one line per event: start, open, close, stop,
                        out HEX (output report as received), set TYPE NUM HEX,
                        get TYPE NUM HEX (the reply), in HEX, block HEX, unplug;
                        FILE may not be a symbolic link
  --ready-file FILE     create FILE at the start (it must not exist yet, not
                        even as a symbolic link) and write the hidraw node's
                        path into it once the node exists
  --exit-with-parent    end (as on SIGTERM) when the parent process ends
  --uhid PATH           the uhid device, character device 10:239 (default /dev/uhid)

Run with sudo where /dev/uhid is root's: the emulator opens /dev/uhid, then
goes on as the user who ran sudo (SUDO_UID, SUDO_GID) before it opens any
other file.
)";

namespace {

using Setter = std::function<bool(EmulatorOptions&, std::string_view value)>;

// Succeeds only when the whole text is one number within min..max; out keeps its old value
// otherwise. The number is read as a long long so that one too big for T meets the range check
// instead of wrapping: hex "12345" for a uint16_t is refused, not stored as 0x2345.
template <class T>
bool parseNumber(std::string_view text, T& out, int base, T min, T max)
{
    // from_chars knows no "0x" prefix: it would read the 0, stop at the x and fail the whole-text
    // check below. With the prefix removed, "0x152a" and "152a" both give 5418.
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // The comparison with the end of the text refuses trailing characters, such as "12ms", where
    // from_chars itself reports success after the 12.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < min || v > max)
        return false;
    out = static_cast<T>(v);
    return true;
}

// The member pointer lets one lambda serve both ID fields; the range is the full 16 bits, 0
// included.
Setter hex16(uint16_t EmulatorOptions::*field)
{
    return [field](EmulatorOptions& o, std::string_view v) {
        return parseNumber<uint16_t>(v, o.*field, 16, 0, 0xFFFF);
    };
}

// Takes the value as it stands, an empty one too, and so cannot fail. The copy into a std::string
// matters because the view belongs to the caller's buffer.
Setter text(std::string EmulatorOptions::*field)
{
    return [field](EmulatorOptions& o, std::string_view v) {
        o.*field = std::string(v);
        return true;
    };
}

// field is an accessor function and not a member pointer, because some of these ints lie inside
// the nested faults, which a pointer to an int member of EmulatorOptions cannot name. min and max
// are both allowed values.
Setter count(int& (*field)(EmulatorOptions&), int min, int max)
{
    return [field, min, max](EmulatorOptions& o, std::string_view v) {
        return parseNumber<int>(v, field(o), 10, min, max);
    };
}

using Faults = instrument::VirtualInstrument::Faults;

// A fault setting that is off until given.
template <class T>
Setter optional(std::optional<T> Faults::*field, int base, T max)
{
    // The std::optional keeps "not given" apart from a given 0: "--total 0" sets the fault to 0. A
    // later option can change the value but not clear it again.
    return [field, base, max](EmulatorOptions& o, std::string_view v) {
        T value{};
        if (!parseNumber<T>(v, value, base, 0, max))
            return false;
        o.faults.*field = value;
        return true;
    };
}

// Options that take a value, by name.
const std::map<std::string_view, Setter>& valueOptions()
{
    // Built once, on the first call. The string_view keys point at string literals, which live as
    // long as the program; a key made from a temporary string would dangle.
    static const std::map<std::string_view, Setter> table = {
        {"--vid", hex16(&EmulatorOptions::vendorId)},
        {"--pid", hex16(&EmulatorOptions::productId)},
        {"--product", text(&EmulatorOptions::product)},
        {"--serial", text(&EmulatorOptions::serial)},
        {"--log", text(&EmulatorOptions::logPath)},
        {"--ready-file", text(&EmulatorOptions::readyFile)},
        {"--uhid", text(&EmulatorOptions::uhidPath)},
        {"--output-bytes", count([](EmulatorOptions& o) -> int& { return o.outputBytes; }, 1, 4095)},
        {"--push-every", count([](EmulatorOptions& o) -> int& { return o.pushEveryMs; }, 0, 3600000)},
        {"--busy-polls", count([](EmulatorOptions& o) -> int& { return o.faults.busyPolls; }, 0, 1000000)},
        {"--input-bytes", count([](EmulatorOptions& o) -> int& { return o.faults.inputReportBytes; }, 1, 64)},
        {"--unplug-after",
         count([](EmulatorOptions& o) -> int& { return o.faults.unplugAfterTransfers; }, 0, 1000000)},
        {"--busy-at",
         [](EmulatorOptions& o, std::string_view v) {
             // The word "every" is stored as the marker EveryReport; anything else has to be a
             // report number, counted from 0, up to 1000000.
             if (v == "every") {
                 o.faults.busyAt = instrument::VirtualInstrument::EveryReport;
                 return true;
             }
             return parseNumber<int>(v, o.faults.busyAt, 10, 0, 1000000);
         }},
        {"--echo", optional<uint16_t>(&Faults::echo, 16, 0xFFFF)},
        {"--count-byte", optional<uint8_t>(&Faults::countByte, 10, 255)},
        {"--total", optional<uint8_t>(&Faults::total, 10, 255)},
        {"--block",
         [](EmulatorOptions& o, std::string_view v) {
             // Fewer bytes than AddressBlockSize are accepted, even none; more are refused. Words
             // made by splitWords contain no blanks, so on a control line the hex digits must
             // follow each other without gaps, while a quoted command line argument may have
             // blanks between bytes.
             auto bytes = fromHex(v);
             if (!bytes || bytes->size() > instrument::AddressBlockSize)
                 return false;
             o.block = std::move(*bytes);
             return true;
         }},
    };
    return table;
}

// Options without a value.
const std::map<std::string_view, std::function<void(EmulatorOptions&)>>& flagOptions()
{
    // These setters only switch something on, so they have no failure to report, and giving a flag
    // twice changes nothing. No row switches a flag off again.
    static const std::map<std::string_view, std::function<void(EmulatorOptions&)>> table = {
        {"--fail-sets", [](EmulatorOptions& o) { o.faults.failSets = true; }},
        {"--fail-gets", [](EmulatorOptions& o) { o.faults.failGets = true; }},
        {"--fill-past-end", [](EmulatorOptions& o) { o.faults.fillPastEnd = true; }},
        {"--store-each-report", [](EmulatorOptions& o) { o.faults.storeEachDataReport = true; }},
        {"--commands", [](EmulatorOptions& o) { o.commands = true; }},
        {"--exit-with-parent", [](EmulatorOptions& o) { o.exitWithParent = true; }},
        {"--help", [](EmulatorOptions& o) { o.help = true; }},
    };
    return table;
}

} // namespace

// Words are applied from left to right, so a repeated option ends with its last value: "--pid 1
// --pid 2" leaves 2. error is written only on a failure and must not be null.
bool applyOptions(EmulatorOptions& options, std::span<const std::string_view> args, std::string* error)
{
    // Changes go into a copy so that a mistake further on leaves the caller's options whole:
    // "--busy-polls 5 --total x" fails at x, and busyPolls keeps its old value too.
    EmulatorOptions changed = options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = args[i];
        if (auto flag = flagOptions().find(name); flag != flagOptions().end()) {
            flag->second(changed);
            continue;
        }
        auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            *error = "unknown option " + std::string(name);
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = std::string(name) + " needs a value";
            return false;
        }
        // The next word is the value whatever it looks like, so "--product --log" names the
        // product "--log". Advancing i here keeps the loop from reading the value as an option as
        // well.
        const std::string_view value = args[++i];
        if (!option->second(changed, value)) {
            *error = "bad value for " + std::string(name) + ": " + std::string(value);
            return false;
        }
    }
    // Reached only when no word failed; this is the one place where the caller's options change.
    options = std::move(changed);
    return true;
}

// Options that are not given keep the defaults set in the EmulatorOptions struct.
std::optional<EmulatorOptions> parseOptions(std::span<const std::string_view> args, std::string* error)
{
    EmulatorOptions options;
    if (!applyOptions(options, args, error))
        return std::nullopt;
    return options;
}

// The words are views into line, so they are valid only as long as its characters are. A line of
// blanks gives an empty list.
std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // After trailing blanks start equals the line's length and there is no word left; without
        // this test "quit " would yield "quit" and an empty word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

} // namespace lydrano::uhid_instrument
