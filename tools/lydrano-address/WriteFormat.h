#pragma once
// What a write sends, made by the window's own rules:
//
// 1. align(): the alignment chosen with --align, as the window's radio
//    button of that name formats the five edits (Alignment), refusing lines
//    as it does: either all lines are aligned or none is. Without --align the
//    lines stay as given, as when no radio button is checked.
// 2. payload(): per instrument, the lines as the window's write packs the
//    edits (lydrano::address::AddressBlock::writeLines): trailing blanks and control characters
//    removed, and for an instrument whose name contains "ZENOlite", with
//    --align right or center, every line as the mark and its bare text.
//
//   --align center, "abc":  Tormel7   ->  "          abc"   (10 blanks)
//                           ZENOlite  ->  1E "abc"

#include "tools/lydrano-address/AddressLink.h"
#include "address/Alignment.h"
#include "address/HeaderLines.h"

#include <optional>
#include <variant>
#include <vector>

namespace lydrano::address_tool::WriteFormat {

using Align = std::optional<address::Alignment::Kind>;

// The aligned lines, or one error per refused line (ascending), naming the
// line and the rule.
std::variant<AddrLineTexts, std::vector<LineError>> align(const AddrLineTexts& lines, Align kind);

WritePayload payload(const AddrLineTexts& aligned, Align kind, const QString& displayName);

} // namespace lydrano::address_tool::WriteFormat
