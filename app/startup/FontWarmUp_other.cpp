#include "app/startup/FontWarmUp.h"

FontWarmUp::FontWarmUp() = default;

void FontWarmUp::wait() {}
