#include "app/platform/PointerButtons.h"

namespace PointerButtons {

State query()
{
    return State::Unknown;
}

} // namespace PointerButtons
