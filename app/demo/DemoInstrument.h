#pragma once
// The demo's device backend: the sim backend with the demo instrument plugged
// in. Its name, "ZENOlite K41", makes it a ZENOlite (writes carry the
// alignment marks), and it holds a sample header whose lines are marked for
// centred printing, so that a read centres them on screen. The options
// (DemoOptions.h) add faults and a second instrument.

#include "app/demo/DemoOptions.h"
#include "instrument/SimInstrument.h"

#include <memory>
#include <vector>

namespace lydrano::demo {

// The sample header: five lines of Windows-1252 bytes, each behind the
// centre mark 1E, e.g. 1E "Autohaus M" FC "ller GmbH".
const std::array<uint8_t, instrument::AddressBlockSize>& sampleHeader();
// The second instrument's header: left-aligned lines, no marks.
const std::array<uint8_t, instrument::AddressBlockSize>& secondHeader();

// A sim backend with the demo instruments plugged in, the ZENOlite first.
// They are handed to `instruments`, which must outlive the backend (they are
// its devices' models). An unplug time starts a timer now, on the event loop.
std::unique_ptr<platform::SimBackend> makeBackend(std::vector<std::unique_ptr<instrument::SimInstrument>>& instruments,
                                                     const Options& options = {});

} // namespace lydrano::demo
