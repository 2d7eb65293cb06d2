#include "hid/platform/ReaderThread.h"

#include "hid/platform/ReaderPool.h"
#include "hid/platform/ReaderStreams.h"

#include <algorithm>

namespace lydrano::platform {

ReaderThread::ReaderThread(DeviceHandle& handle, QObject* context, Deliver deliver)
    : handle_(handle), state_(std::make_shared<ReaderState>(context, std::move(deliver)))
{
    ReaderPool::run([&handle, state = state_] {
        run(handle, state);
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

void ReaderThread::run(DeviceHandle& handle, const std::shared_ptr<ReaderState>& state)
{
    // One buffer per pool thread, made at the thread's first reader and kept,
    // so that a reader, which starts for every listed device at every
    // rebuild, neither allocates nor clears 16 KiB: that saves about a
    // quarter of a rebuild with 200 simulated devices (14 ms against 19 ms in
    // the guest benchmark). Only the n bytes a read returns are looked at.
    thread_local std::vector<uint8_t> buf(BufferSize);
    const int timeoutMs = handle.canWakeReader() ? -1 : ReadTimeoutMs;
    while (!state->stopped()) {
        const int n = handle.readInput(buf, timeoutMs);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        ReportBatch first;
        first.add(buf.data(), n);
        // The first report goes at once; the stream that may follow is taken
        // by the streams' thread until a pause brings nothing new.
        if (!claim(*state))
            break;
        std::vector<Delivery> one;
        one.push_back({state, std::move(first)});
        post(state->context, std::move(one));
        const StreamEnd end = ReaderStreams::follow(handle, state);
        if (end != StreamEnd::Quiet)
            break;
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

bool takeQueued(DeviceHandle& handle, std::span<uint8_t> buf, ReportBatch& batch, int max)
{
    while (batch.count() < max) {
        const int n = handle.readInput(buf, 0);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (batch.count() == 0)
            batch.reserveFor(max, n);
        batch.add(buf.data(), n);
    }
    return true;
}

bool claim(ReaderState& state)
{
    std::lock_guard lock(state.mutex);
    if (state.stop)
        return false;
    state.pending = true;
    return true;
}

namespace {

// On the main thread: the batch's reports, one at a time, while its reader
// is not stopped; then the batch is no longer pending.
void deliverBatch(ReaderState& state, const ReportBatch& batch)
{
    // Release the device's stream however the delivery ends (deliver may
    // throw); the streams' thread is told only when it waits for this.
    struct Release {
        ReaderState& s;
        ~Release()
        {
            bool wake;
            {
                std::lock_guard lock(s.mutex);
                s.pending = false;
                wake = std::exchange(s.streamWaits, false);
            }
            if (wake)
                ReaderStreams::released(&s);
        }
    } release{state};
    size_t offset = 0;
    for (const int n : batch.sizes) {
        if (state.stopped())
            return; // the device object may be gone
        state.deliver(batch.bytes.data() + offset, n);
        offset += size_t(n);
    }
}

} // namespace

void post(QObject* context, std::vector<Delivery> deliveries)
{
    QMetaObject::invokeMethod(
        context,
        [context, deliveries = std::move(deliveries)]() mutable {
            struct Rest { // the batches not yet delivered when a handler throws
                QObject* context;
                std::vector<Delivery>& all;
                size_t next = 0;
                ~Rest()
                {
                    if (next < all.size())
                        post(context, {std::make_move_iterator(all.begin() + std::ptrdiff_t(next)),
                                       std::make_move_iterator(all.end())});
                }
            } rest{context, deliveries};
            while (rest.next < deliveries.size()) {
                Delivery& d = deliveries[rest.next++];
                deliverBatch(*d.state, d.batch);
            }
        },
        Qt::QueuedConnection);
}

} // namespace lydrano::platform
