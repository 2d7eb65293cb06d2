#include "tools/lydrano-address/WriteBatch.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace lydrano::address_tool::WriteBatch {

namespace {

// What the workers and the calling thread share, guarded by mutex.
struct Board {
    explicit Board(size_t count) : ended(count, false) {}

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> ended;
    size_t next = 0;      // the next job to start
    bool stopped = false; // a job was stopped: no further one starts

    // The next job for a free worker: none once all have started or one was
    // stopped.
    std::optional<size_t> take()
    {
        std::lock_guard lock(mutex);
        if (stopped || next == ended.size())
            return std::nullopt;
        return next++;
    }

    void end(size_t index, bool goOn)
    {
        {
            std::lock_guard lock(mutex);
            ended[index] = true;
            stopped = stopped || !goOn;
        }
        changed.notify_all();
    }

    // Waits until job index has ended (true) or will never start (false).
    bool awaitEnd(size_t index)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended[index] || (stopped && index >= next); });
        return ended[index];
    }
};

size_t runHere(AddressLink& link, size_t count, const Job& job, const Done& done)
{
    for (size_t index = 0; index < count; ++index) {
        const bool goOn = job(link, index);
        done(index);
        if (!goOn)
            return index + 1;
    }
    return count;
}

} // namespace

// QThreads, not bare threads: a worker's exchange pauses in the message pump
// of its thread, which waits without spinning only in a thread's event
// dispatcher, and a QThread has one. Each worker makes its link on its own
// thread, so that what the link holds (the device side's controller) belongs
// to that thread, and destroys it there.
size_t run(AddressLink& link, size_t count, const Job& job, const Done& done)
{
    const AddressLink::Workers workers = link.workers();
    const size_t threads = workers.make ? std::min(count, workers.most) : 0;
    if (threads == 0)
        return runHere(link, count, job, done);

    Board board(count);
    std::vector<std::unique_ptr<QThread>> pool;
    for (size_t t = 0; t < threads; ++t) {
        pool.emplace_back(QThread::create([&] {
            const std::unique_ptr<AddressLink> own = workers.make();
            while (const std::optional<size_t> index = board.take())
                board.end(*index, job(*own, *index));
        }));
        pool.back()->start();
    }
    size_t handed = 0;
    while (handed < count && board.awaitEnd(handed))
        done(handed++);
    for (const std::unique_ptr<QThread>& worker : pool)
        worker->wait();
    return handed;
}

} // namespace lydrano::address_tool::WriteBatch
