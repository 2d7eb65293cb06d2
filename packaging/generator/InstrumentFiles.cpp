/*
 * Fills templates with lines built from protocol::InstrumentIds and with the build's definitions.
 * The public line builders walk the table and share hidIdPrefix, so the rule lines and the id list
 * name a device identically. expand runs the passes in a fixed order: first the placeholders that
 * own a whole line, then the id list, then the definitions in the order given. No state is kept
 * between calls.
 */
#include "packaging/generator/InstrumentFiles.h"

#include "hid/protocol/InstrumentIds.h"

#include <cstdio>

namespace lydrano::packaging::InstrumentFiles {

namespace {

// Pads to four digits, so 0x20 gives "0020"; four digits and the terminating zero fill the five
// bytes exactly.
std::string hex4(uint16_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Replaces every whole line that holds only token (and blanks before it)
// with lines(indent); other lines stay as they are.
std::string replaceLines(std::string_view text, std::string_view token,
                         std::string (*lines)(std::string_view indent))
{
    std::string out;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        // end moves one past the newline, so line carries its own newline and untouched lines are
        // copied unchanged. A last line without one runs to the end of the text.
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(begin, end - begin);
        std::string_view body = line;
        if (body.ends_with('\n'))
            body.remove_suffix(1);
        // Only blanks count as indent. A tab before the token, or anything after it, keeps the
        // line from matching.
        const size_t first = body.find_first_not_of(' ');
        if (first != std::string_view::npos && body.substr(first) == token)
            out += lines(body.substr(0, first));
        else
            out += line;
        begin = end;
    }
    return out;
}

std::string replaceAll(std::string text, std::string_view token, const std::string& by)
{
    // The search resumes behind the inserted text, so a value that contains its own token does not
    // loop forever.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}

} // namespace

std::string hidIdPrefix(uint16_t vendorId, uint16_t productId)
{
    return "0003:" + hex4(vendorId) + ":" + hex4(productId);
}

std::string udevRuleLines()
{
    std::string out;
    for (const protocol::InstrumentId& id : protocol::InstrumentIds)
        out += "SUBSYSTEM==\"hidraw\", KERNELS==\"" + hidIdPrefix(id.vendorId, id.productId) +
               ".*\", TAG+=\"uaccess\"\n";
    return out;
}

std::string modaliasLines(std::string_view indent)
{
    std::string out;
    for (const protocol::InstrumentId& id : protocol::InstrumentIds)
        out += std::string(indent) + "<modalias>usb:v" + hex4(id.vendorId) + "p" + hex4(id.productId) +
               "d*</modalias>\n";
    return out;
}

std::string hidIds()
{
    std::string out;
    for (const protocol::InstrumentId& id : protocol::InstrumentIds)
        out += (out.empty() ? "" : " ") + hidIdPrefix(id.vendorId, id.productId);
    return out;
}

std::string expand(std::string_view templateText, const Definitions& definitions)
{
    std::string text = replaceLines(templateText, "@UDEV_RULES@", [](std::string_view) { return udevRuleLines(); });
    text = replaceLines(text, "@APPSTREAM_MODALIASES@", modaliasLines);
    text = replaceAll(std::move(text), "@INSTRUMENT_HID_IDS@", hidIds());
    // A value that contains "@B@" is itself expanded when B comes later in definitions, but not
    // when B came earlier.
    for (const auto& [name, value] : definitions)
        text = replaceAll(std::move(text), "@" + name + "@", value);
    return text;
}

} // namespace lydrano::packaging::InstrumentFiles
