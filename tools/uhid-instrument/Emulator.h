#pragma once
// The emulator proper: one kernel HID device (UhidDevice) with the virtual
// instrument behind it. Runs a single-threaded poll loop over the uhid
// descriptor, SIGTERM/SIGINT, the push timer and the control commands on
// standard input, and answers every transfer from the kernel at once.
//
// Report mapping (kernel 6.1, device without report IDs):
//   UHID_OUTPUT     the bytes a program wrote to hidraw, report ID 0 first
//                   (65 for a 64-byte report) -> model.setOutputReport as they are
//   UHID_SET_REPORT (output) the same bytes -> model.setOutputReport; answered
//   UHID_GET_REPORT (input)  model.getInputReport into 64 bytes, report ID 0
//                   first; the kernel hands the reply to the caller as it is
// The log (--log) records every one of them as it arrived, so a test can
// check exactly what reached the instrument.

#include "tools/uhid-instrument/EmulatorOptions.h"
#include "tools/uhid-instrument/UhidDevice.h"
#include "instrument/VirtualInstrument.h"

#include <array>
#include <cstdio>
#include <string>

namespace lydrano::uhid_instrument {

class Emulator {
public:
    explicit Emulator(EmulatorOptions options);
    ~Emulator();

    // Creates the device and runs until a signal, "quit", the end of
    // standard input (with --commands) or the model's unplug request.
    // Returns the process exit code.
    int run();

private:
    // Opens /dev/uhid, gives up root (Privileges.h), opens the log and the
    // ready file and creates the device; false (with a message) on a failure.
    bool setUp();
    bool fail(const std::string& error);
    void handleEvent(const UhidEvent& ev);
    void handleOutput(std::span<const uint8_t> report);
    void handleGetReport(const UhidEvent& ev);
    void handleCommand(std::string_view line);
    void readCommands();
    void push();
    bool checkReady();
    void logLine(const std::string& line);
    void logBlockIfChanged();

    EmulatorOptions options_;
    instrument::VirtualInstrument model_;
    UhidDevice device_;
    std::string phys_;
    std::string node_;            // /dev/hidrawN once known
    std::FILE* log_ = nullptr;
    std::array<uint8_t, instrument::AddressBlockSize> loggedBlock_{};
    uint32_t pushed_ = 0;
    std::string commandBuffer_;
    int signalFd_ = -1;
    int timerFd_ = -1;
    int readyFd_ = -1;            // the ready file, made at the start, written once ready
    bool started_ = false;
    bool quit_ = false;
};

} // namespace lydrano::uhid_instrument
