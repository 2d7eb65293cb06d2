/*
 * Does no work of its own: wait returns at once, however often called.
 */
#include "app/FontWarmUp.h"

FontWarmUp::FontWarmUp() = default;

void FontWarmUp::wait() {}
