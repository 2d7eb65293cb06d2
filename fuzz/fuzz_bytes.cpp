// libFuzzer target: the pure byte functions that take bytes from outside the
// program (a device, an instrument's answer, the emulator's command line and
// control commands), each checked against what its contract promises.
//
// Input: byte 0 chooses the function (taken mod the number of cases below),
// the rest is its input:
//   0  parseReportDescriptor        a report descriptor from the kernel
//   1  checkFrame, buildDataFrame   a frame copy; a data frame built and judged
//   2  lydrano::address::AddressBlock::decode/encode  a read answer's copy; lines written and read back
//   3  readInputReport              a fetched input report and the report sent
//   4  appendAnswer, appendReportPayload   answer bytes and unsolicited reports
//   5  parseOptions, applyOptions   the emulator's options, split into words
//   6  fromHex, toHex               hex text of the emulator's control commands

#include "address/AddressBlock.h"
#include "tools/uhid-instrument/EmulatorOptions.h"
#include "tools/uhid-instrument/HexText.h"
#include "hid/platform/ReportDescriptor.h"
#include "hid/protocol/Reports.h"
#include "hid/protocol/ResponseFrame.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Input = std::span<const uint8_t>;

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)

uint16_t word(Input in, size_t at)
{
    return static_cast<uint16_t>((at < in.size() ? in[at] : 0) << 8 | (at + 1 < in.size() ? in[at + 1] : 0));
}

// A malformed descriptor gives nothing; a length is never negative.
void reportDescriptor(Input in)
{
    const auto summary = lydrano::platform::parseReportDescriptor(in);
    if (!summary.valid)
        FUZZ_CHECK(summary.outputReportLength == 0 && !summary.usesReportIds);
    FUZZ_CHECK(summary.outputReportLength >= 0);
    const auto again = lydrano::platform::parseReportDescriptor(in);
    FUZZ_CHECK(again.valid == summary.valid && again.outputReportLength == summary.outputReportLength
               && again.usesReportIds == summary.usesReportIds);
}

std::array<uint8_t, lydrano::protocol::FrameCopySize> copyOf(Input bytes)
{
    std::array<uint8_t, lydrano::protocol::FrameCopySize> copy{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), copy.size()), copy.begin());
    return copy;
}

// The rule on any copy, worked out apart; and every data frame that fits the
// copy passes it with its own command word.
void frames(Input in)
{
    const auto copy = copyOf(in);
    const auto check = lydrano::protocol::checkFrame(copy);
    const int n = copy[2] << 8 | copy[3];
    FUZZ_CHECK(check.command == (copy[0] << 8 | copy[1]));
    bool valid = false;
    if (2 * n + 5 <= 1024) {
        unsigned sum = 0;
        for (int i = 0; i < 2 * n + 4; ++i)
            sum += copy[size_t(i)];
        valid = (sum & 0xFFFF) == unsigned(copy[size_t(2 * n + 4)] << 8 | copy[size_t(2 * n + 5)]);
    }
    FUZZ_CHECK(check.valid == valid);

    const uint16_t command = word(in, 0);
    const Input payload = in.size() > 2 ? in.subspan(2) : Input{};
    Bytes frame(lydrano::protocol::FrameCopySize + 16, 0xEE);
    const std::span<uint8_t> buffer(frame.data(), lydrano::protocol::FrameCopySize);
    const int32_t length = lydrano::protocol::buildDataFrame(buffer, command, payload);
    const bool fits = payload.size() % 2 == 0 && payload.size() + 6 <= buffer.size();
    FUZZ_CHECK((length > 0) == fits);
    FUZZ_CHECK(std::all_of(frame.begin() + lydrano::protocol::FrameCopySize, frame.end(), [](uint8_t b) { return b == 0xEE; }));
    if (length > 0) {
        FUZZ_CHECK(length == int32_t(payload.size() + 6));
        std::fill(frame.begin() + length, frame.end(), 0); // the copy is zero past the frame
        const auto built = lydrano::protocol::checkFrame(copyOf(Input(frame.data(), lydrano::protocol::FrameCopySize)));
        FUZZ_CHECK(built.valid && built.command == command);
        FUZZ_CHECK(std::equal(payload.begin(), payload.end(), frame.begin() + 4));
    }
}

// The decoded lines follow from the slots as the decoding rule says; lines
// without marks written and read back come out as written.
void addressBlock(Input in)
{
    const auto decoded = lydrano::address::AddressBlock::decode(in);
    const size_t payloadEnd = 4 + 2 * size_t(word(in, 2));
    for (int n = 0; n < AddrLineCount; ++n) {
        std::string raw;
        for (size_t j = 0; j < 24; ++j) {
            const size_t at = 4 + 25 * size_t(n) + j;
            raw.push_back(at < in.size() && at < payloadEnd ? char(in[at]) : '\0');
        }
        const bool center = raw[0] == '\x1E';
        if (center)
            raw.erase(0, 1);
        const bool right = !raw.empty() && raw[0] == '\x1F';
        if (right)
            raw.erase(0, 1);
        raw = raw.substr(0, raw.find('\0'));
        FUZZ_CHECK(decoded.lines[size_t(n)] == raw);
        FUZZ_CHECK(raw.size() <= 24);
        if (n == 0)
            FUZZ_CHECK(decoded.center == center && decoded.right == right);
    }

    // Five texts from the input, in characters 20..FE: no zero, no mark.
    AddrLineTexts texts;
    for (size_t i = 0; i < in.size(); ++i)
        texts[i % AddrLineCount].push_back(char(0x20 + in[i] % 0xDF));
    const AddrLineSet lines = lydrano::address::AddressBlock::writeLines(texts, lydrano::address::AddressBlock::Mark::None);
    const auto payload = lydrano::address::AddressBlock::encode(lines);
    FUZZ_CHECK(payload[125] == 0);
    Bytes frame = {0x01, 0x20, 0x00, 63};
    frame.insert(frame.end(), payload.begin(), payload.end());
    const auto back = lydrano::address::AddressBlock::decode(frame);
    FUZZ_CHECK(!back.center && !back.right);
    for (size_t n = 0; n < AddrLineCount; ++n)
        FUZZ_CHECK(back.lines[n] == lines[n].str());
}

// The view is the report's bytes as they stand; the answer lies inside the
// 64 bytes and holds whole words.
void inputReport(Input in)
{
    std::array<uint8_t, lydrano::protocol::InputReportSize> report{};
    std::copy_n(in.begin(), std::min(in.size(), report.size()), report.begin());
    const Input sent = in.size() > report.size() ? in.subspan(report.size()) : Input{};
    const auto view = lydrano::protocol::readInputReport(report, sent);
    FUZZ_CHECK(view.echo == (report[1] << 8 | report[2]));
    FUZZ_CHECK(view.total == report[3] && view.count == report[4]);
    FUZZ_CHECK(view.busy == (sent.size() >= 3 && sent[1] == report[1] && sent[2] == report[2] && report[4] == 255));
    FUZZ_CHECK(view.answer.size() == 2 * std::min<size_t>(report[4], 29));
    FUZZ_CHECK(view.answer.empty() || view.answer.data() == report.data() + 5);
}

// Appending writes exactly the bytes it reports, where it says, and nothing
// else; positions never pass the buffer.
void appending(Input in)
{
    const size_t size = in.empty() ? 0 : in[0] % 200;
    const Input data = in.size() > 1 ? in.subspan(1) : Input{};

    Bytes buffer(size, 0xEE);
    size_t count = data.empty() ? 0 : data[0] % (size + 1);
    const size_t before = count;
    const Input answer = data.size() > 1 ? data.subspan(1) : Input{};
    const bool taken = lydrano::protocol::appendAnswer(buffer, count, answer);
    FUZZ_CHECK(taken == (before + answer.size() <= size));
    if (taken) {
        FUZZ_CHECK(count == before + answer.size());
        FUZZ_CHECK(std::equal(answer.begin(), answer.end(), buffer.begin() + std::ptrdiff_t(before)));
    } else {
        FUZZ_CHECK(count == before);
    }
    const size_t end = taken ? count : before;
    FUZZ_CHECK(std::all_of(buffer.begin(), buffer.begin() + std::ptrdiff_t(before), [](uint8_t b) { return b == 0xEE; }));
    FUZZ_CHECK(std::all_of(buffer.begin() + std::ptrdiff_t(end), buffer.end(), [](uint8_t b) { return b == 0xEE; }));

    Bytes rx(size, 0xEE);
    const int pos = data.empty() ? 0 : int(data[0] % (size + 1));
    const int next = lydrano::protocol::appendReportPayload(data, rx, pos);
    FUZZ_CHECK(next >= pos && next <= int(size));
    const size_t copied = size_t(next - pos);
    const size_t offered = data.size() > 4 ? std::min(2 * size_t(data[3]), data.size() - 4) : 0;
    FUZZ_CHECK(copied == std::min(offered, size - size_t(pos)));
    FUZZ_CHECK(copied == 0 || std::equal(rx.begin() + pos, rx.begin() + next, data.begin() + 4));
    FUZZ_CHECK(std::all_of(rx.begin(), rx.begin() + pos, [](uint8_t b) { return b == 0xEE; }));
    FUZZ_CHECK(std::all_of(rx.begin() + next, rx.end(), [](uint8_t b) { return b == 0xEE; }));
}

bool sameOptions(const lydrano::uhid_instrument::EmulatorOptions& a, const lydrano::uhid_instrument::EmulatorOptions& b)
{
    return a.vendorId == b.vendorId && a.productId == b.productId && a.product == b.product && a.serial == b.serial
        && a.outputBytes == b.outputBytes && a.block == b.block && a.pushEveryMs == b.pushEveryMs
        && a.faults.busyPolls == b.faults.busyPolls && a.faults.busyAt == b.faults.busyAt
        && a.faults.echo == b.faults.echo && a.faults.countByte == b.faults.countByte
        && a.faults.total == b.faults.total && a.logPath == b.logPath && a.help == b.help;
}

// A command line is taken whole or not at all; what is taken lies in range.
void emulatorOptions(Input in)
{
    const std::string text(in.begin(), in.end());
    const auto words = lydrano::uhid_instrument::splitWords(text);
    for (std::string_view w : words)
        FUZZ_CHECK(!w.empty() && w.find(' ') == std::string_view::npos);
    std::string error;
    const auto parsed = lydrano::uhid_instrument::parseOptions(words, &error);
    FUZZ_CHECK(parsed.has_value() == error.empty());
    if (parsed) {
        FUZZ_CHECK(parsed->block.size() <= 125);
        FUZZ_CHECK(parsed->outputBytes >= 1 && parsed->outputBytes <= 4095);
        FUZZ_CHECK(parsed->pushEveryMs >= 0 && parsed->faults.busyPolls >= 0);
    }
    lydrano::uhid_instrument::EmulatorOptions options;
    options.product = "kept";
    const lydrano::uhid_instrument::EmulatorOptions before = options;
    std::string applyError;
    const bool applied = lydrano::uhid_instrument::applyOptions(options, words, &applyError);
    FUZZ_CHECK(applied == parsed.has_value());
    if (!applied)
        FUZZ_CHECK(sameOptions(options, before) && !applyError.empty());
}

// Bytes to text and back is the identity; text read as bytes gives back its
// digits, in lower case.
void hexText(Input in)
{
    const std::string hex = lydrano::uhid_instrument::toHex(in);
    FUZZ_CHECK(hex.size() == 2 * in.size());
    const auto bytes = lydrano::uhid_instrument::fromHex(hex);
    FUZZ_CHECK(bytes && std::equal(bytes->begin(), bytes->end(), in.begin(), in.end()));

    const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
    const auto read = lydrano::uhid_instrument::fromHex(text);
    if (read) {
        std::string digits;
        for (char c : text)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        FUZZ_CHECK(lydrano::uhid_instrument::toHex(*read) == digits);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Input in(data + 1, size - 1);
    switch (data[0] % 7) {
    case 0: reportDescriptor(in); break;
    case 1: frames(in); break;
    case 2: addressBlock(in); break;
    case 3: inputReport(in); break;
    case 4: appending(in); break;
    case 5: emulatorOptions(in); break;
    case 6: hexText(in); break;
    }
    return 0;
}
