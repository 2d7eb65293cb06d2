#pragma once
// Alignment of the five address lines with blanks, in 24 columns of a
// fixed-pitch font. Lines are bytes (Windows-1252, one character a byte);
// only the blank 0x20 is removed or added, a tab or any other byte is text.
//
//   Left      "   abc   "  -> "abc   "
//   Indented  "   abc"     -> " abc"
//   Center    "abc"        -> 10 blanks + "abc"   (n = (24 - L) div 2)
//   Right     "abc"        -> 21 blanks + "abc"   (every line 24 long)
//
// Indented, Center and Right refuse when any line has 24 characters or more
// (Indented counts after the cut to 24, Center and Right count the full text:
// both come to "at least 24"), leading blanks included. Then no line is
// aligned: either all five lines are aligned or none is.

#include "address/AddressLine.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lydrano::address::Alignment {

enum class Kind { Left, Indented, Center, Right };

// Full texts of the five edits, line 1 first, as bytes.
using Lines = AddrLineTexts;

// The line without its leading blanks; trailing and inner blanks stay.
std::string StripLeadingBlanks(std::string_view line);

// The five texts cut to their first 24 characters ("taking the lines").
AddrLineSet takeLines(const Lines& texts);

// Whether Indented, Center or Right refuses one line of this text (for
// Indented: the taken line). Left refuses nothing.
bool refuses(Kind kind, std::string_view text);

// Numbers (1 to 5, ascending) of the lines that Indented, Center or Right
// refuse; empty when they accept. Left accepts everything.
std::vector<int> refusedLines(Kind kind, const Lines& texts);

// One taken line (at most 24 characters) aligned.
std::string alignLine(Kind kind, std::string_view line);

// The five taken lines aligned. For Indented, Center and Right the caller
// has checked refusedLines first.
AddrLineSet alignLines(Kind kind, const AddrLineSet& taken);

// The message box that refuses line `line` (1 to 5).
struct Refusal {
    QString text;
    QString caption;
    bool warning; // warning (exclamation) icon; otherwise the error (stop) icon
};
Refusal refusal(Kind kind, int line);

} // namespace lydrano::address::Alignment
