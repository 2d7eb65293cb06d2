// The reader on Linux reads the hidraw node itself instead of going through
// hid_read_timeout: hidapi offers no way to wake a blocked read, so a reader
// on it has to poll with a short timeout and wakes the process many times a
// second while nothing happens. Here the thread sleeps in poll() on the node
// and on an eventfd that wake() signals: an idle reader never wakes, and a
// stop is immediate.
//
// The node is opened and read as hidapi's Linux backend does it (open with
// O_RDWR, poll for POLLIN, one read() per report; POLLERR/POLLHUP/POLLNVAL or
// a failed read end the reader; EAGAIN reads as nothing), so the bytes are
// the same: hidraw puts the report ID first only for devices that use report
// IDs. An interrupted poll is simply repeated. The node is also opened
// O_NONBLOCK, so that a read without a wait needs no poll.

#include "hid/platform/hidapi/InputReader.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace hidplatform {

namespace {

class HidrawReader : public InputReader {
public:
    HidrawReader(int node, int wakeFd) : node_(node), wake_(wakeFd) {}
    ~HidrawReader() override
    {
        ::close(node_);
        ::close(wake_);
    }

    HidrawReader(const HidrawReader&) = delete;
    HidrawReader& operator=(const HidrawReader&) = delete;

    int read(std::span<uint8_t> buf, int timeoutMs) override
    {
        // Without a wait (a reader taking a batch) one read() per report and
        // one for the EAGAIN at the end: no poll. A wake then ends the next
        // read that waits.
        if (timeoutMs == 0)
            return readReport(buf);
        pollfd fds[2] = {{node_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready;
        do
            ready = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return -1;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count); // consume the wake
            return 0;
        }
        if (ready == 0)
            return 0;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
        return readReport(buf);
    }

    bool wakes() const override { return true; }

    void wake() override
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

private:
    // The node is non-blocking: nothing queued reads as 0.
    int readReport(std::span<uint8_t> buf)
    {
        const ssize_t n = ::read(node_, buf.data(), buf.size());
        if (n < 0)
            return errno == EAGAIN || errno == EINPROGRESS ? 0 : -1;
        return int(n);
    }

    const int node_;
    const int wake_;
};

} // namespace

std::unique_ptr<InputReader> openInputReader(const std::string& path)
{
    const int node = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (node < 0)
        return nullptr;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(node);
        return nullptr;
    }
    return std::make_unique<HidrawReader>(node, wakeFd);
}

} // namespace hidplatform
