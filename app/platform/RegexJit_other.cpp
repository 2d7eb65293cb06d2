#include "app/platform/RegexJit.h"

namespace RegexJit {

void configure() {}

} // namespace RegexJit
