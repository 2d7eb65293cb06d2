#include "hid/platform/ReaderThread.h"

#include "hid/platform/ReaderPool.h"

#include <vector>

namespace hidplatform {

struct ReaderThread::HandOver {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;    // guarded by mutex
    bool pending = false; // guarded by mutex: a posted report awaits the main thread
    bool finished = false; // guarded by mutex: run() has returned and no longer touches the handle
    std::atomic<bool> ended{false};
    const Deliver deliver; // main thread only; called only while !stop

    explicit HandOver(Deliver d) : deliver(std::move(d)) {}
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

void ReaderThread::run(DeviceHandle& handle, QObject* context, std::shared_ptr<HandOver> state)
{
    // One buffer per pool thread, made at the thread's first reader and kept,
    // so that a reader, which starts for every listed device at every
    // rebuild, neither allocates nor clears 16 KiB: that saves about a
    // quarter of a rebuild with 200 simulated devices (14 ms against 19 ms in
    // the guest benchmark). Only the n bytes a read returns are looked at.
    thread_local std::vector<uint8_t> buf(BufferSize);
    const int timeoutMs = handle.canWakeReader() ? -1 : ReadTimeoutMs;
    for (;;) {
        {
            std::lock_guard lock(state->mutex);
            if (state->stop)
                break;
        }
        const int n = handle.readInput(buf, timeoutMs);
        if (n < 0)
            break; // gone or broken: nothing more will come
        if (n == 0)
            continue;
        std::unique_lock lock(state->mutex);
        if (state->stop)
            break;
        state->pending = true;
        post(context, state, buf.data(), n);
        state->cv.wait(lock, [&] { return !state->pending || state->stop; });
    }
    state->ended = true;
}

void ReaderThread::post(QObject* context, const std::shared_ptr<HandOver>& state, const uint8_t* report, int n)
{
    QMetaObject::invokeMethod(
        context,
        [state, bytes = std::vector<uint8_t>(report, report + n)] {
            {
                std::lock_guard lock(state->mutex);
                if (state->stop)
                    return; // dropped hand-over: the device object may be gone
            }
            // Release the reader however deliver ends (it may throw).
            struct Release {
                HandOver& s;
                ~Release()
                {
                    {
                        std::lock_guard lock(s.mutex);
                        s.pending = false;
                    }
                    s.cv.notify_all();
                }
            } release{*state};
            state->deliver(bytes.data(), int(bytes.size()));
        },
        Qt::QueuedConnection);
}

} // namespace hidplatform
