#pragma once
// The thread that takes the batches of every streaming device (internal to
// ReaderThread.cpp).
//
// A reader that has handed over the first report of a stream hands the
// stream to this thread and sleeps until it gets it back. The thread keeps
// each stream's pause (ReaderThread::nextPause), wakes at the earliest end
// of a pause, and takes and posts the batch of every stream whose pause has
// ended (one whose last batch the main thread still holds waits for it).
// Pauses end on multiples of their length on the monotonic clock, so
// streams at like rates are taken in the same wake-up. Thus any number of
// streaming devices costs as many wake-ups as one. Measured in the QEMU
// guest, where a wake-up of a thread costs far more than the reads it
// makes: seven devices at 100 Hz read in 200 ms batches by a thread each
// took four to ten times the CPU of one thread making the same reads.
//
// A stream comes back to its reader when a pause brought nothing (the
// reader then waits in a read again), when its device has gone, or at the
// reader's stop; the reader waits for a batch being taken from its device
// at that moment, so that once follow() has returned this thread no longer
// touches the handle.

#include "hid/platform/ReaderState.h"

namespace lydrano::platform::ReaderStreams {

// On the reader's thread, once the stream's first report has been handed
// over: returns how the stream ended (Quiet, Gone or Stopped).
StreamEnd follow(DeviceHandle& handle, const std::shared_ptr<ReaderState>& state);

// On the main thread, when a batch of a stream that the streams' thread
// waits for has been delivered.
void released(const ReaderState* state);

} // namespace lydrano::platform::ReaderStreams
