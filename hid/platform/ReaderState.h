#pragma once
// What a reader shares with the main thread and with the thread that takes
// the batches of streaming devices (internal to ReaderThread.cpp and
// ReaderStreams.cpp; see ReaderThread.h for the rules).

#include "hid/platform/HidBackend.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace lydrano::platform {

// How a stream that the streams' thread followed came to its end.
enum class StreamEnd { None, Quiet, Gone, Stopped };

struct ReaderState {
    using Deliver = std::function<void(const uint8_t* report, int n)>;

    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;                     // guarded by mutex
    bool pending = false;                  // guarded by mutex: a posted batch awaits the main thread
    bool streamWaits = false;              // guarded by mutex: the streams' thread waits for pending to clear
    StreamEnd streamEnd = StreamEnd::None; // guarded by mutex: set when the streams' thread lets go of the device
    bool finished = false;                 // guarded by mutex: the reader no longer touches the handle
    std::atomic<bool> ended{false};
    QObject* const context;
    const Deliver deliver; // main thread only; called only while !stop

    ReaderState(QObject* c, Deliver d) : context(c), deliver(std::move(d)) {}

    bool stopped()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
};

// Reports as read, back to back, and the size of each.
struct ReportBatch {
    std::vector<uint8_t> bytes;
    std::vector<int> sizes;

    // Room for count reports of n bytes (up to MaxReserved bytes), so that a
    // batch of reports of one size is copied in without growing: copying into
    // a batch that grew as the reports came took about a sixth of the
    // streams' thread's CPU with seven devices at 100 Hz (in the guest).
    static constexpr size_t MaxReserved = 16 * 1024;
    void reserveFor(int count, int n)
    {
        bytes.reserve(std::min(size_t(count) * size_t(n), MaxReserved));
        sizes.reserve(size_t(count));
    }

    void add(const uint8_t* report, int n)
    {
        bytes.insert(bytes.end(), report, report + n);
        sizes.push_back(n);
    }
    int count() const { return int(sizes.size()); }
};

// A batch for the main thread, and whose it is.
struct Delivery {
    std::shared_ptr<ReaderState> state;
    ReportBatch batch;
};

// Marks a batch of the reader's as pending; false once stopped (the batch
// is then not to be handed over).
bool claim(ReaderState& state);

// Posts the claimed batches to the main thread as one queued call on
// context (that of every state). The call delivers them one after another;
// should a handler throw, the batches after its own go on in a call of
// their own.
void post(QObject* context, std::vector<Delivery> deliveries);

// Adds what the device has queued, without waiting, up to max reports; false
// when the device has gone (a read gave -1).
bool takeQueued(DeviceHandle& handle, std::span<uint8_t> buf, ReportBatch& batch, int max);

} // namespace lydrano::platform
