#pragma once
// The threads the readers run on (internal to the controller). A reader that
// ends leaves its thread parked here, and the next reader to start takes it,
// so a rebuild that stops and starts the readers of every listed device
// creates no threads once the pool holds as many as ever ran at once (in the
// QEMU guest a rebuild with 200 simulated devices took 15 ms so, against
// 129 ms with a new thread for every reader). Parked threads sleep until
// they get work: they cost no wake-ups.
//
// The pool lives until the process ends and is never destroyed, so that no
// thread is ever joined or destroyed while it might still be running a job.

#include <functional>

namespace lydrano::platform::ReaderPool {

// Runs job on a parked thread, or on a new one when none is parked. The
// caller waits for the job's end by its own means.
void run(std::function<void()> job);

// Threads the pool holds now, running a job or parked (for tests).
int threads();

} // namespace lydrano::platform::ReaderPool
