#include "hid/platform/ReaderPool.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace lydrano::platform::ReaderPool {

namespace {

// Small stacks: a reader's loop needs little (its buffer is on the heap,
// one per thread: ReaderThread.cpp).
constexpr uint StackSize = 128 * 1024;

struct Pool {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs; // guarded by mutex
    int parked = 0;                          // guarded by mutex: threads waiting for a job
    // Guarded by mutex: a parked thread has been woken for the queued jobs
    // and has not taken one yet. The thread that takes a job wakes the next
    // parked thread when more jobs wait, so a caller that queues many jobs
    // in a row (a rebuild starts a reader for every listed device) wakes one
    // thread, not one per job, and is not interrupted by each of them.
    bool waking = false;
    std::vector<QThread*> threads; // guarded by mutex; never destroyed

    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++parked;
            cv.wait(lock, [&] { return !jobs.empty(); });
            --parked;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            waking = !jobs.empty() && parked > 0;
            const bool wakeNext = waking;
            lock.unlock();
            if (wakeNext)
                cv.notify_one();
            job();
            job = nullptr; // what the job holds goes before the thread parks
            lock.lock();
        }
    }
};

Pool& pool()
{
    static Pool* const instance = new Pool; // never destroyed, see the header
    return *instance;
}

} // namespace

void run(std::function<void()> job)
{
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    p.jobs.push_back(std::move(job));
    if (p.parked >= int(p.jobs.size())) {
        if (p.waking)
            return; // the thread being woken takes it or wakes the next one
        p.waking = true;
        // Woken after the unlock: a thread woken under the lock would at once
        // block on it again and need a second wake-up when it is released.
        lock.unlock();
        p.cv.notify_one();
        return;
    }
    QThread* thread = QThread::create([&p] { p.work(); });
    thread->setStackSize(StackSize);
    thread->start();
    p.threads.push_back(thread);
}

int threads()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return int(p.threads.size());
}

} // namespace lydrano::platform::ReaderPool
