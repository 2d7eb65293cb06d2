#pragma once
// The exclusive lock of one device node for the duration of a command
// (DeviceHandle::lockExclusive), so that the window and lydrano-address, or
// two of either, never talk to one instrument at once: their reports would
// mix, and each would read the other's answers.
//
// On Linux an advisory flock on a descriptor of the hidraw node of its own:
// every program that locks the same node before it sends is kept out while
// another holds it, and the kernel gives the lock up when that descriptor
// closes, also when the program dies. On Windows a named mutex per device
// path (NodeLock_windows.cpp). Elsewhere there is no lock yet: the calls
// grant it and do nothing.

#include <memory>
#include <string>

namespace hidplatform {

class NodeLock {
public:
    virtual ~NodeLock() = default;
    // False when another holder has the node now; true when this one holds
    // it (also when it did already, or the platform cannot lock it at all).
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;
};

// The lock of the node at path, not yet taken.
std::unique_ptr<NodeLock> nodeLock(const std::string& path);

} // namespace hidplatform
