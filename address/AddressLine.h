#pragma once
// An address line as the instrument stores it: up to 24 single-byte
// characters (Windows-1252), held like a length-prefixed string of capacity
// 24. Storing a longer text keeps its first 24 characters.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int AddrLineCapacity = 24;
inline constexpr int AddrLineCount = 5;

class AddrLine {
public:
    AddrLine() = default;
    AddrLine(std::string_view text) { assign(text); }

    void assign(std::string_view text)
    {
        length_ = static_cast<uint8_t>(text.size() < AddrLineCapacity ? text.size() : AddrLineCapacity);
        chars_.fill(0);
        text.copy(chars_.data(), length_);
    }
    AddrLine& operator=(std::string_view text) { assign(text); return *this; }

    int length() const { return length_; }
    std::string str() const { return std::string(chars_.data(), length_); }
    bool operator==(const AddrLine& other) const { return str() == other.str(); }

private:
    uint8_t length_ = 0;
    std::array<char, AddrLineCapacity> chars_{};
};

using AddrLineSet = std::array<AddrLine, AddrLineCount>;

// The five texts as the edits hold them, as bytes, of any length.
using AddrLineTexts = std::array<std::string, AddrLineCount>;
