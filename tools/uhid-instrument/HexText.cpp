/*
 * Writes bytes as lowercase hex digits without gaps and reads such text back; fromHex takes all
 * that toHex produces, and capitals and blanks between bytes as well.
 */
#include "tools/uhid-instrument/HexText.h"

namespace lydrano::uhid_instrument {

namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string toHex(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

// Empty or all-blank text is valid and gives an empty vector, so callers must tell that from
// nullopt.
std::optional<std::vector<uint8_t>> fromHex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    int high = -1; // first digit of a byte seen, waiting for the second
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (high >= 0)
                return std::nullopt; // a blank inside a byte
            continue;
        }
        const int v = digitValue(c);
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            // For "a5" high is 10 and v is 5: 10 << 4 | 5 = 165.
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

} // namespace lydrano::uhid_instrument
