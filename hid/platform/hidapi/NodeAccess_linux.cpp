#include "hid/platform/hidapi/NodeAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace hidplatform {

// hidapi opens /dev/hidrawN with O_RDWR; the same open tells why it failed.
// Should it succeed now (access came in between), the reason was not access.
OpenFailure openFailureOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return OpenFailure::Other;
    }
    return errno == EACCES || errno == EPERM ? OpenFailure::AccessDenied : OpenFailure::Other;
}

} // namespace hidplatform
