#pragma once
// The reader of one armed device (internal to the controller).
//
// The reader runs on a thread of the ReaderPool (ReaderPool.h) and loops on
// DeviceHandle::readInput, without a timeout where the
// handle can be woken (so an idle reader sleeps until a report or a stop
// comes), else with a short one that bounds how long a stop waits. Each
// report it reads is posted to the main thread as a queued call on `context`
// that holds a shared_ptr to the hand-over state and a copy of the bytes; the
// thread then waits until that call has run `deliver` or a stop was
// requested. So the main thread sees the reports one at a time and in order,
// and the device cannot flood it.
//
// Stopping (main thread only) has two halves: requestStop sets the stop flag
// and wakes the hand-over wait and the read, without waiting; the destructor
// requests the stop when that has not been done and waits until the loop has
// returned (its thread then parks in the pool). Whoever stops many readers
// requests every stop first and then destroys them, so that the readers wind
// down at the same time instead of one after another. From the request on,
// no report is delivered any more. A reader waiting in a hand-over returns at
// once, so the stop never waits for the main thread: it is safe also from
// inside `deliver` of this very reader. The posted call of a dropped
// hand-over later finds the state stopped and does nothing; `deliver` is
// only ever called while the state is not stopped, which is what lets it
// hold a raw pointer to the device object.

#include "hid/platform/HidBackend.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace hidplatform {

class ReaderThread {
public:
    // Called on the main thread with one report, report ID first, n >= 1.
    using Deliver = std::function<void(const uint8_t* report, int n)>;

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

private:
    struct HandOver;
    static void run(DeviceHandle& handle, QObject* context, std::shared_ptr<HandOver> state);
    static void post(QObject* context, const std::shared_ptr<HandOver>& state, const uint8_t* report, int n);

    DeviceHandle& handle_;
    std::shared_ptr<HandOver> state_;
    bool stopRequested_ = false;
};

} // namespace hidplatform
