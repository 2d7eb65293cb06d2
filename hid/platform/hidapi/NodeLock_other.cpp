#include "hid/platform/hidapi/NodeLock.h"

namespace hidplatform {

namespace {

// No lock between programs on these platforms yet: every command is granted.
class NoLock : public NodeLock {
public:
    bool tryLock() override { return true; }
    void unlock() override {}
};

} // namespace

std::unique_ptr<NodeLock> nodeLock(const std::string&)
{
    return std::make_unique<NoLock>();
}

} // namespace hidplatform
