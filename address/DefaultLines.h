#pragma once
// The default address (button "QVT"): five lines of Windows-1252 bytes, kept
// here as the one home of these texts so that the window and its tests read
// the same lines. Lines 3 to 5 have 24 characters, the most a line holds.

#include "address/AddressLine.h"

#include <array>
#include <string_view>

inline constexpr std::string_view MakerWebMail = "www.qvt.de / info@qvt.de"; // web / mail, 24 characters

inline constexpr std::array<std::string_view, AddrLineCount> DefaultAddressLines{
    "       Q V T GmbH",        // 17, seven leading blanks
    "      Lindenweg 27",       // 18, six leading blanks
    "31608 Tannwiesen-Un'feld", // 24
    "05555/4410-0 Fax 4410-20", // 24
    MakerWebMail,               // 24
};

static_assert(MakerWebMail.size() == AddrLineCapacity);
static_assert(DefaultAddressLines[2].size() == AddrLineCapacity && DefaultAddressLines[3].size() == AddrLineCapacity);
