#pragma once
// The demo's device backend: the sim backend with one virtual instrument
// plugged in. Its name, "ZENOlite K41", makes it a ZENOlite (writes carry the
// alignment marks), and it holds a sample header whose lines are marked for
// centred printing, so that a read centres them on screen.

#include "SimInstrument.h"

#include <memory>

namespace Demo {

// The sample header: five lines of Windows-1252 bytes, each behind the
// centre mark 1E, e.g. 1E "Autohaus M" FC "ller GmbH".
const std::array<uint8_t, instrument::AddressBlockSize>& sampleHeader();

// A sim backend with the demo instrument plugged in. The instrument is handed
// to `instrument`, which must outlive the backend (it is the device's model).
std::unique_ptr<hidplatform::SimBackend> makeBackend(std::unique_ptr<instrument::SimInstrument>& instrument);

} // namespace Demo
