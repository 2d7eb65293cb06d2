#include "app/resources/Strings.h"

#include "address/DefaultLines.h"

#include <array>
#include <utility>

namespace lydrano::windows::Strings {
namespace {

// One row per Id, in the order of the enum.
constexpr std::array<std::pair<Id, const char*>, 8> Table{{
    {Id::Title, "Tormel7_K41/USB_ZENOliteAdress V1.02"},
    {Id::ReadAddress, "Read Address"},
    {Id::SendAddress, "Send Address"},
    {Id::StartLine1, "       Q V T GmbH"},
    {Id::StartLine2, "      Lindenweg 27"},
    {Id::StartLine3, "31608 Tannwiesen, Germany"},
    {Id::StartLine4, "+49 5555/4410-0 "},
    {Id::StartLine5, MakerWebMail.data()}, // the maker's web / mail, as the "QVT" lines have it
}};

constexpr bool inEnumOrder()
{
    for (size_t i = 0; i < Table.size(); ++i)
        if (static_cast<size_t>(Table[i].first) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the string table must list every Id once, in enum order");

} // namespace

QString load(Id id)
{
    return QString::fromUtf8(Table[static_cast<size_t>(id)].second);
}

} // namespace lydrano::windows::Strings
