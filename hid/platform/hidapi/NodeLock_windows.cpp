// The lock on Windows: a named mutex per device path in the session's
// namespace, which every program that locks the same device opens. A mutex
// belongs to the thread that took it (the main thread, as the seam says),
// and the system gives it up when its holder ends, also when the program
// dies: the next holder then takes it as abandoned, which still grants it.

#include "hid/platform/hidapi/NodeLock.h"
#include "hid/platform/hidapi/WindowsHid.h"

#include <algorithm>

namespace hidplatform {

namespace {

using windows::OwnedHandle;

class MutexLock : public NodeLock {
public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override { unlock(); }

    bool tryLock() override
    {
        if (held_ || mutex_.invalid())
            return true; // held already, or nothing to lock with
        const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        return held_;
    }

    void unlock() override
    {
        if (held_)
            ReleaseMutex(mutex_.get());
        held_ = false;
    }

private:
    const OwnedHandle mutex_;
    bool held_ = false;
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string& path)
{
    // A mutex name may hold any character but the backslash.
    std::wstring name = L"Local\\LydranoDevice " + std::wstring(path.begin(), path.end());
    std::replace(name.begin() + 6, name.end(), L'\\', L'/');
    return std::make_unique<MutexLock>(CreateMutexW(nullptr, FALSE, name.c_str()));
}

} // namespace hidplatform
