#include "hid/platform/ReaderThread.h"

#include "hid/platform/ReaderPool.h"

#include <algorithm>
#include <vector>

namespace lydrano::platform {

struct ReaderThread::HandOver {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;        // guarded by mutex
    bool pending = false;     // guarded by mutex: a posted batch awaits the main thread
    bool readerWaits = false; // guarded by mutex: the reader waits for pending to clear
    bool finished = false;    // guarded by mutex: run() has returned and no longer touches the handle
    std::atomic<bool> ended{false};
    const Deliver deliver; // main thread only; called only while !stop

    explicit HandOver(Deliver d) : deliver(std::move(d)) {}

    bool stopped()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
};

// Reports as read, back to back, and the size of each.
struct ReaderThread::Batch {
    std::vector<uint8_t> bytes;
    std::vector<int> sizes;

    void add(const uint8_t* report, int n)
    {
        bytes.insert(bytes.end(), report, report + n);
        sizes.push_back(n);
    }
    int count() const { return int(sizes.size()); }
};

ReaderThread::ReaderThread(DeviceHandle& handle, QObject* context, Deliver deliver)
    : handle_(handle), state_(std::make_shared<HandOver>(std::move(deliver)))
{
    ReaderPool::run([&handle, context, state = state_] {
        run(handle, context, state);
        {
            std::lock_guard lock(state->mutex);
            state->finished = true;
        }
        state->cv.notify_all();
    });
}

ReaderThread::~ReaderThread()
{
    requestStop();
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return state_->finished; });
}

void ReaderThread::requestStop()
{
    if (stopRequested_)
        return;
    stopRequested_ = true;
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->cv.notify_all();
    handle_.wakeReader();
}

bool ReaderThread::running() const
{
    return !state_->ended;
}

void ReaderThread::run(DeviceHandle& handle, QObject* context, const std::shared_ptr<HandOver>& state)
{
    // One buffer per pool thread, made at the thread's first reader and kept,
    // so that a reader, which starts for every listed device at every
    // rebuild, neither allocates nor clears 16 KiB: that saves about a
    // quarter of a rebuild with 200 simulated devices (14 ms against 19 ms in
    // the guest benchmark). Only the n bytes a read returns are looked at.
    thread_local std::vector<uint8_t> buf(BufferSize);
    const int timeoutMs = handle.canWakeReader() ? -1 : ReadTimeoutMs;
    bool gone = false; // a read gave -1: nothing more will come
    while (!gone && !state->stopped()) {
        const int n = handle.readInput(buf, timeoutMs);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        Batch batch;
        batch.add(buf.data(), n);
        // Streaming: one batch a pause, until a pause brings nothing new.
        std::chrono::milliseconds pause = Tick;
        while (batch.count() > 0) {
            if (!handOver(context, state, std::move(batch)) || !pauseForNextBatch(*state, pause)) {
                state->ended = true;
                return;
            }
            batch = Batch();
            while (batch.count() < MaxBatch) {
                const int m = handle.readInput(buf, 0);
                if (m < 0)
                    gone = true;
                if (m <= 0)
                    break;
                batch.add(buf.data(), m);
            }
            pause = nextPause(pause, batch.count());
        }
    }
    state->ended = true;
}

std::chrono::milliseconds ReaderThread::nextPause(std::chrono::milliseconds pause, int taken)
{
    using std::chrono::milliseconds;
    if (taken >= MaxBatch)
        return milliseconds(0);
    if (pause < Tick)
        return Tick;
    if (taken < MaxBatch / 4)
        return std::min(pause * 2, MaxPause);
    if (taken > MaxBatch / 2)
        return std::max(pause / 2, Tick);
    return pause;
}

// Waits until the next multiple of pause on the monotonic clock (not at all
// for none), then until the main thread is done with the batch it holds.
// False when a stop came meanwhile.
bool ReaderThread::pauseForNextBatch(HandOver& state, std::chrono::milliseconds pause)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(state.mutex);
    if (pause.count() > 0) {
        const auto periods = Clock::now().time_since_epoch() / pause;
        const Clock::time_point end((periods + 1) * pause);
        state.cv.wait_until(lock, end, [&] { return state.stop; });
    }
    if (state.pending && !state.stop) {
        state.readerWaits = true;
        state.cv.wait(lock, [&] { return !state.pending || state.stop; });
        state.readerWaits = false;
    }
    return !state.stop;
}

// Posts batch to the main thread; false (and nothing posted) once stopped.
bool ReaderThread::handOver(QObject* context, const std::shared_ptr<HandOver>& state, Batch&& batch)
{
    std::lock_guard lock(state->mutex);
    if (state->stop)
        return false;
    state->pending = true;
    QMetaObject::invokeMethod(
        context,
        [state, batch = std::move(batch)] {
            // Release the reader however the delivery ends (deliver may
            // throw); it is woken only when it waits for this.
            struct Release {
                HandOver& s;
                ~Release()
                {
                    bool wake;
                    {
                        std::lock_guard lock(s.mutex);
                        s.pending = false;
                        wake = s.readerWaits;
                    }
                    if (wake)
                        s.cv.notify_all();
                }
            } release{*state};
            size_t offset = 0;
            for (const int n : batch.sizes) {
                if (state->stopped())
                    return; // the device object may be gone
                state->deliver(batch.bytes.data() + offset, n);
                offset += size_t(n);
            }
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace lydrano::platform
