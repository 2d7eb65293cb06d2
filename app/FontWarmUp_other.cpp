#include "FontWarmUp.h"

FontWarmUp::FontWarmUp() = default;

void FontWarmUp::wait() {}
