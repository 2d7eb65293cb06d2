#pragma once
// The reader thread's side of an opened device (internal to the hidapi
// backend): waits for the next input report the device sends on its own and
// returns its bytes as the platform gives them (with the report ID first only
// when the device uses report IDs, as hid_read does).
//
// Two implementations, picked by the build:
//   InputReader_linux.cpp   the hidraw node itself, woken through an eventfd
//   InputReader_windows.cpp overlapped reads, woken through an event
//   InputReader_hidapi.cpp  hid_read_timeout, which nothing can wake

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace hidplatform {

class InputReader {
public:
    virtual ~InputReader() = default;

    // Waits up to timeoutMs (no limit when negative, only if wakes()) for a
    // report. Returns the bytes read, 0 on timeout or after wake(), -1 when
    // the device cannot be read any more.
    virtual int read(std::span<uint8_t> buf, int timeoutMs) = 0;

    // True when wake() makes a blocked read() return at once.
    virtual bool wakes() const = 0;

    // From another thread: ends the current read(), or the next one when no
    // read is blocked at the moment, with 0. Nothing where !wakes().
    virtual void wake() = 0;

    // As DeviceHandle::setInputQueueLength, for this handle; true where the
    // platform has no such setting (hidraw).
    virtual bool setInputQueueLength(int) { return true; }
};

// Opens the device at path for reading; nullptr when it cannot be opened.
std::unique_ptr<InputReader> openInputReader(const std::string& path);

} // namespace hidplatform
