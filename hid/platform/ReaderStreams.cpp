#include "hid/platform/ReaderStreams.h"

#include "hid/platform/ReaderThread.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <list>
#include <utility>

namespace lydrano::platform::ReaderStreams {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The next multiple of pause on the monotonic clock after now.
Clock::time_point endOfPause(Clock::time_point now, milliseconds pause)
{
    if (pause.count() == 0)
        return now;
    return Clock::time_point((now.time_since_epoch() / pause + 1) * pause);
}

struct Stream {
    DeviceHandle* handle;
    std::shared_ptr<ReaderState> state;
    milliseconds pause;
    Clock::time_point due;
    bool taking = false;       // a batch is being taken from the device, or is not yet posted
    bool waitsRelease = false; // the main thread holds its last batch
    StreamEnd end = StreamEnd::None; // set when the stream goes back to its reader
};

class Streams {
public:
    StreamEnd follow(DeviceHandle& handle, const std::shared_ptr<ReaderState>& state)
    {
        {
            std::lock_guard lock(mutex_);
            startThread();
            const milliseconds pause = ReaderThread::Tick;
            streams_.push_back({&handle, state, pause, endOfPause(Clock::now(), pause)});
            changed_ = true;
        }
        cv_.notify_all();
        StreamEnd end;
        {
            std::unique_lock lock(state->mutex);
            state->cv.wait(lock, [&] { return state->stop || state->streamEnd != StreamEnd::None; });
            end = std::exchange(state->streamEnd, StreamEnd::None);
        }
        if (end != StreamEnd::None)
            return end;
        // Stopped while followed: out of the list, once no batch is being
        // taken from the device.
        std::unique_lock lock(mutex_);
        for (;;) {
            auto it = find(state.get());
            if (it == streams_.end())
                break; // let go meanwhile
            if (!it->taking) {
                streams_.erase(it);
                break;
            }
            cv_.wait(lock);
        }
        return StreamEnd::Stopped;
    }

    void released(const ReaderState* state)
    {
        {
            std::lock_guard lock(mutex_);
            auto it = find(state);
            if (it == streams_.end())
                return;
            it->waitsRelease = false;
            changed_ = true;
        }
        cv_.notify_all();
    }

private:
    std::list<Stream>::iterator find(const ReaderState* state)
    {
        return std::find_if(streams_.begin(), streams_.end(), [&](const Stream& s) { return s.state.get() == state; });
    }

    void startThread() // with mutex_
    {
        if (thread_)
            return;
        thread_ = QThread::create([this] { run(); }); // never destroyed, as this object
        thread_->setStackSize(128 * 1024);
        thread_->start();
    }

    void run()
    {
        thread_local std::vector<uint8_t> buf(ReaderThread::BufferSize);
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_ = false;
            bool any = false;
            Clock::time_point next;
            for (const Stream& s : streams_)
                if (!s.waitsRelease && (!any || s.due < next)) {
                    next = s.due;
                    any = true;
                }
            if (!any)
                cv_.wait(lock, [&] { return changed_; });
            else if (next > Clock::now())
                cv_.wait_until(lock, next, [&] { return changed_; });
            else
                takeDue(lock, buf);
        }
    }

    // Takes the batch of every stream whose pause has ended and posts them
    // together, one call for each context; lets go of the streams that ended.
    void takeDue(std::unique_lock<std::mutex>& lock, std::vector<uint8_t>& buf)
    {
        const Clock::time_point now = Clock::now();
        std::vector<std::pair<QObject*, std::vector<Delivery>>> calls;
        // Streams with a batch in calls: they stay marked as taking until it
        // is posted, so that their readers, should they be stopped meanwhile,
        // wait for the post and their contexts are still there for it.
        std::vector<std::list<Stream>::iterator> held;
        for (auto it = streams_.begin(); it != streams_.end(); ++it) {
            Stream& s = *it;
            if (s.waitsRelease || s.due > now)
                continue;
            {
                std::lock_guard stateLock(s.state->mutex);
                s.waitsRelease = s.state->pending;
                s.state->streamWaits = s.state->pending;
            }
            if (s.waitsRelease)
                continue;
            s.taking = true;
            lock.unlock();
            ReportBatch batch;
            const bool there = takeQueued(*s.handle, buf, batch, ReaderThread::MaxBatch);
            const int taken = batch.count();
            // What came before a device went is still delivered.
            const bool claimed = taken > 0 && claim(*s.state);
            if (claimed)
                callFor(calls, s.state->context).push_back({s.state, std::move(batch)});
            lock.lock();
            if (claimed) {
                s.pause = ReaderThread::nextPause(s.pause, taken);
                held.push_back(it);
                if (!there)
                    s.end = StreamEnd::Gone; // once its last batch is posted
            } else {
                s.taking = false;
                s.end = !there ? StreamEnd::Gone : taken == 0 ? StreamEnd::Quiet : StreamEnd::Stopped;
            }
        }
        // The next pauses count from the end of the takes: one clock read for
        // all (in a guest without a usable time stamp counter each read is a
        // trip to the emulated timer, dearer than a read of a few reports).
        if (!held.empty()) {
            const Clock::time_point afterTakes = Clock::now();
            for (const auto& it : held)
                it->due = endOfPause(afterTakes, it->pause);
        }
        for (auto& [context, deliveries] : calls)
            post(context, std::move(deliveries));
        for (const auto& it : held)
            it->taking = false;
        // Back to their readers: the streams that ended.
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->end == StreamEnd::None) {
                ++it;
                continue;
            }
            {
                std::lock_guard stateLock(it->state->mutex);
                it->state->streamEnd = it->end;
            }
            it->state->cv.notify_all();
            it = streams_.erase(it);
        }
        cv_.notify_all(); // a stopping reader may wait for its device's batch
    }

    static std::vector<Delivery>& callFor(std::vector<std::pair<QObject*, std::vector<Delivery>>>& calls,
                                          QObject* context)
    {
        for (auto& call : calls)
            if (call.first == context)
                return call.second;
        return calls.emplace_back(context, std::vector<Delivery>()).second;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::list<Stream> streams_; // guarded by mutex_
    bool changed_ = false;      // guarded by mutex_: a stream came or was released
    QThread* thread_ = nullptr; // guarded by mutex_
};

Streams& streams()
{
    static Streams* const instance = new Streams; // never destroyed: its thread may run until the process ends
    return *instance;
}

} // namespace

StreamEnd follow(DeviceHandle& handle, const std::shared_ptr<ReaderState>& state)
{
    return streams().follow(handle, state);
}

void released(const ReaderState* state)
{
    streams().released(state);
}

} // namespace lydrano::platform::ReaderStreams
