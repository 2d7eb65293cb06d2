#pragma once
// The reader of one armed device (internal to the controller).
//
// The reader runs on a thread of the ReaderPool (ReaderPool.h) and loops on
// DeviceHandle::readInput, without a timeout where the handle can be woken
// (so an idle reader sleeps until a report or a stop comes), else with a
// short one that bounds how long a stop waits.
//
// Hand-over: the first report after a quiet spell goes to the main thread at
// once. While reports keep coming they go in batches, and the reader hands
// its stream to the one thread that takes the batches of every streaming
// device (ReaderStreams.h), and sleeps until the stream ends: after each
// pause that thread takes everything the device has queued meanwhile, up to
// MaxBatch, and posts it as one queued call on `context`. The pause follows
// the device's rate (nextPause): from Tick it doubles up to MaxPause while
// a batch holds few reports, halves when one holds many, and falls away
// when one comes full, so that the device's own queue (hidraw's holds 64)
// never fills while nobody reads it. Each pause ends on a multiple of its
// length on the monotonic clock, so that streams at like rates are taken in
// one wake-up, and the main thread takes their batches in one pass. A
// device streaming at 100 Hz costs five wake-ups a second instead of three
// per report, and more such devices cost no more wake-ups; a report waits
// at most MaxPause. When a pause brings nothing, the stream goes back to
// its reader, which waits in a read again.
//
// At most one batch per reader is in the main thread's hands: nothing more
// is taken from the device until the last one has run `deliver`
// (or was dropped by a stop), so the device cannot flood the main thread and
// what has not been handed over stays in the device's own queue. The main
// thread sees the reports one at a time, in the order they were read, and
// `deliver` is never re-entered by a report of the same reader.
//
// Stopping (main thread only) has two halves: requestStop sets the stop flag
// and wakes the reader's read or its wait for its stream, without waiting; the
// destructor requests the stop when that has not been done and waits until
// the loop has returned (its thread then parks in the pool), which takes at
// most a batch being taken from the device at that moment. Whoever stops
// many readers requests every stop first and then destroys them, so that
// the readers wind down at the same time instead of one after another. From
// the request on, no report is delivered any more, not even the rest of a
// batch being delivered at that moment (a handler may stop its own reader);
// the reports of a batch not yet delivered are dropped. The stop never
// waits for the main thread, so it is safe also from inside `deliver` of
// this very reader. `deliver` is only ever called while the state is not
// stopped, which is what lets it hold a raw pointer to the device object.

#include "hid/platform/ReaderState.h"

#include <chrono>
#include <functional>
#include <memory>

namespace lydrano::platform {

class ReaderThread {
public:
    // Called on the main thread with one report, report ID first, n >= 1.
    using Deliver = ReaderState::Deliver;

    // Starts the reader. handle and context must outlive this object.
    ReaderThread(DeviceHandle& handle, QObject* context, Deliver deliver);
    ~ReaderThread(); // stops it and waits for its end; see above

    // Asks the reader to stop and returns at once; see above. Once is enough;
    // a second request does nothing.
    void requestStop();

    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // False once the reader has ended on its own (readInput gave -1).
    bool running() const;

    // Wait per readInput call on a handle that cannot be woken; bounds the
    // time a stop waits for its read.
    static constexpr int ReadTimeoutMs = 50;
    // Large enough for any HID report (hidraw allows 16 KiB) and its ID byte.
    static constexpr size_t BufferSize = 1 + 16384;
    // Reports per batch at most: hidraw's queue for each open node.
    static constexpr int MaxBatch = 64;
    // The pauses between batches: the shortest, and the longest (what a
    // report of a steady stream may wait).
    static constexpr std::chrono::milliseconds Tick{25};
    static constexpr std::chrono::milliseconds MaxPause{200};
    // The pause before the next batch, after a batch of `taken` reports
    // gathered over `pause`: twice as long (up to MaxPause) when fewer than
    // MaxBatch / 4 came, half (down to Tick) when more than MaxBatch / 2,
    // none when the batch came full (the device may have had to drop some),
    // and Tick again after no pause; else the same.
    static std::chrono::milliseconds nextPause(std::chrono::milliseconds pause, int taken);

private:
    static void run(DeviceHandle& handle, const std::shared_ptr<ReaderState>& state);

    DeviceHandle& handle_;
    std::shared_ptr<ReaderState> state_;
    bool stopRequested_ = false;
};

} // namespace lydrano::platform
