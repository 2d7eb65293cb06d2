#include "hid/platform/hidapi/NodeLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hidplatform {

namespace {

// A descriptor of the node for the lock alone: flock locks belong to the
// open file, so the lock is this object's, whatever the other descriptors of
// the handle do, and closing it gives the lock up.
class FlockLock : public NodeLock {
public:
    explicit FlockLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~FlockLock() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FlockLock(const FlockLock&) = delete;
    FlockLock& operator=(const FlockLock&) = delete;

    // Only a lock that another holder has refuses the command. A node that
    // cannot be opened or locked at all (gone meanwhile: the transfers then
    // fail; a file system without locks) is no sign that anyone else uses it.
    bool tryLock() override
    {
        if (held_ || fd_ < 0)
            return true;
        int rc;
        do
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            return errno != EWOULDBLOCK;
        held_ = true;
        return true;
    }

    void unlock() override
    {
        if (held_)
            ::flock(fd_, LOCK_UN);
        held_ = false;
    }

private:
    const int fd_;
    bool held_ = false;
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string& path)
{
    return std::make_unique<FlockLock>(path);
}

} // namespace hidplatform
