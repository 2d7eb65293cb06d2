#include "hid/platform/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace lydrano::platform {

namespace {

enum ItemType : uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

// Main item tags
constexpr uint8_t TagInput = 0x8, TagOutput = 0x9, TagCollection = 0xA, TagFeature = 0xB, TagEndCollection = 0xC;
// Global item tags (0x0-0x6: usage page, logical/physical extents, unit; no bearing on lengths)
constexpr uint8_t TagReportSize = 0x7, TagReportId = 0x8, TagReportCount = 0x9, TagPush = 0xA, TagPop = 0xB;
constexpr uint8_t LastGlobalTag = TagPop;

constexpr uint8_t LongItemPrefix = 0xFE;
// Bounds against hostile input: Push nesting, and report lengths that the
// platforms' 16-bit length fields cannot hold.
constexpr size_t MaxPushDepth = 32;
constexpr uint64_t MaxReportBits = 8 * 65534;

struct Item {
    uint8_t type = Reserved;
    uint8_t tag = 0;
    uint32_t value = 0; // short items: the data, little-endian, zero-extended
    size_t length = 0;  // prefix and data
    bool isLong = false;
};

// The item at descriptor[pos], or nothing when it runs past the end.
std::optional<Item> readItem(std::span<const uint8_t> d, size_t pos)
{
    const uint8_t prefix = d[pos];
    if (prefix == LongItemPrefix) {
        // FE, bDataSize, bLongItemTag, data: carries nothing we need
        if (d.size() - pos < 3 || d.size() - pos - 3 < d[pos + 1])
            return std::nullopt;
        return Item{Reserved, 0, 0, size_t(3) + d[pos + 1], true};
    }
    static constexpr std::array<size_t, 4> sizes{0, 1, 2, 4};
    const size_t size = sizes[prefix & 0x3];
    if (d.size() - pos - 1 < size)
        return std::nullopt;
    Item item{uint8_t((prefix >> 2) & 0x3), uint8_t(prefix >> 4), 0, 1 + size, false};
    for (size_t i = 0; i < size; ++i)
        item.value |= uint32_t(d[pos + 1 + i]) << (8 * i);
    return item;
}

struct GlobalState {
    uint32_t reportSize = 0;  // bits per field
    uint32_t reportCount = 0; // fields per main item
    uint32_t reportId = 0;    // 0 until a Report ID item: the device uses no IDs
};

struct Parser {
    GlobalState globals;
    std::vector<GlobalState> pushed;
    int collectionDepth = 0;
    bool usesReportIds = false;
    std::array<uint64_t, 256> outputBits{}; // per report ID

    bool global(const Item& item)
    {
        switch (item.tag) {
        case TagReportSize: globals.reportSize = item.value; return true;
        case TagReportCount: globals.reportCount = item.value; return true;
        case TagReportId:
            if (item.value == 0 || item.value > 255) // ID 0 is reserved for "no IDs"
                return false;
            globals.reportId = item.value;
            usesReportIds = true;
            return true;
        case TagPush:
            if (pushed.size() == MaxPushDepth)
                return false;
            pushed.push_back(globals);
            return true;
        case TagPop:
            if (pushed.empty())
                return false;
            globals = pushed.back();
            pushed.pop_back();
            return true;
        default: return item.tag <= LastGlobalTag;
        }
    }

    bool main(const Item& item)
    {
        switch (item.tag) {
        case TagOutput: {
            uint64_t& bits = outputBits[globals.reportId];
            bits += uint64_t(globals.reportSize) * globals.reportCount;
            return bits <= MaxReportBits;
        }
        case TagInput:
        case TagFeature: return true;
        case TagCollection: ++collectionDepth; return true;
        case TagEndCollection: return collectionDepth-- > 0;
        default: return false;
        }
    }

    bool item(const Item& item)
    {
        switch (item.type) {
        case Main: return main(item);
        case Global: return global(item);
        case Local: return true; // usages, designators, strings, delimiters
        default: return item.isLong; // reserved short items are malformed
        }
    }
};

} // namespace

ReportDescriptorSummary parseReportDescriptor(std::span<const uint8_t> descriptor)
{
    if (descriptor.empty())
        return {};
    Parser parser;
    for (size_t pos = 0; pos < descriptor.size();) {
        const auto item = readItem(descriptor, pos);
        if (!item || !parser.item(*item))
            return {};
        pos += item->length;
    }
    if (parser.collectionDepth != 0)
        return {};

    uint64_t maxBits = 0;
    for (uint64_t bits : parser.outputBits)
        maxBits = std::max(maxBits, bits);
    const int bytes = int((maxBits + 7) / 8);
    return {bytes > 0 ? bytes + 1 : 0, parser.usesReportIds, true};
}

} // namespace lydrano::platform
