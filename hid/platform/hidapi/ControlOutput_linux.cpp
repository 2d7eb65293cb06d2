#include "ControlOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifndef HIDIOCSOUTPUT // kernel headers before 5.11
#define HIDIOCSOUTPUT(len) _IOC(_IOC_WRITE | _IOC_READ, 'H', 0x0B, len)
#endif

namespace hidplatform {

ControlOutput::ControlOutput(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}

ControlOutput::~ControlOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ControlOutput::Result ControlOutput::send(std::span<const uint8_t> report)
{
    if (fd_ < 0 || report.empty())
        return Result::Unsupported;
    // The ioctl takes a writable buffer; the kernel copies it and does not
    // write it back for a set.
    if (::ioctl(fd_, HIDIOCSOUTPUT(report.size()), const_cast<uint8_t*>(report.data())) >= 0)
        return Result::Sent;
    // A kernel before 5.11 does not know the request: hidraw answers an
    // unknown read-write 'H' ioctl with EINVAL (ENOTTY from other layers).
    return errno == EINVAL || errno == ENOTTY ? Result::Unsupported : Result::Failed;
}

} // namespace hidplatform
