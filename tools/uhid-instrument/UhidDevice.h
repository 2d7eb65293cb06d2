#pragma once
// A kernel HID device made through /dev/uhid (Linux). The kernel then treats
// it like any plugged-in HID device: hid-generic binds it, a hidraw node
// appears, udev sees "add", and programs talk to it through hidraw. Every
// transfer they make arrives here as an event that this process answers.
//
//   UhidDevice dev;
//   dev.create({.name = "Tormel7", .vendorId = 0x152A, .productId = 0x83F0, .descriptor = rd});
//   while (auto ev = dev.readEvent()) { ... dev.replyGetReport(ev->id, bytes); }
//   dev.destroy();   // the program sees an unplug
//
// Closing the file descriptor (also when the process is killed) destroys the
// device as well. Not thread-safe; one thread owns the object.

#include <linux/uhid.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lydrano::uhid_instrument {

struct UhidDeviceDescription {
    std::string name;            // the HID name; user space reads it as the product string
    std::string uniq;            // the serial number string; empty for none
    std::string phys;            // physical path, used here to find our own hidraw node again
    uint16_t bus = 0x03;         // BUS_USB
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint32_t version = 0x0100;
    std::vector<uint8_t> descriptor;
};

// One event from the kernel, with its payload copied out of struct uhid_event.
struct UhidEvent {
    uint32_t type = 0;           // UHID_START, UHID_OUTPUT, UHID_GET_REPORT, ...
    uint32_t id = 0;             // request id of UHID_GET_REPORT / UHID_SET_REPORT (for the reply)
    uint8_t reportNumber = 0;    // rnum of get/set report
    uint8_t reportType = 0;      // UHID_INPUT_REPORT, UHID_OUTPUT_REPORT, UHID_FEATURE_REPORT
    std::vector<uint8_t> data;   // UHID_OUTPUT and UHID_SET_REPORT: the bytes as the kernel passed them
};

class UhidDevice {
public:
    UhidDevice() = default;
    ~UhidDevice();               // destroys the device when it still exists
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens the uhid device. uhidPath must name the uhid device itself
    // (character device 10:239): nothing else is opened, so that a root
    // process writes its events into no other device or file. Returns an
    // error text, empty on success.
    std::string open(const std::string& uhidPath = "/dev/uhid");
    // Creates the device on the opened descriptor. Returns an error text,
    // empty on success.
    std::string create(const UhidDeviceDescription& description);
    // Sends UHID_DESTROY (when created) and closes. Safe to call twice.
    void destroy();

    int fd() const { return fd_; }

    // Reads the next event; blocks unless the descriptor was found readable
    // by poll(). nullopt on an error (the error text is in lastError()).
    std::optional<UhidEvent> readEvent();

    // An input report on the interrupt channel (what a reader thread sees).
    bool sendInput(std::span<const uint8_t> data);
    // Answers UHID_GET_REPORT `id`: err 0 with data, or an errno value without.
    bool replyGetReport(uint32_t id, std::span<const uint8_t> data, uint16_t err = 0);
    // Answers UHID_SET_REPORT `id`.
    bool replySetReport(uint32_t id, uint16_t err = 0);

    const std::string& lastError() const { return lastError_; }

private:
    bool write(const uhid_event& ev);

    int fd_ = -1;
    bool created_ = false;
    std::string lastError_;
};

// Name of a uhid event type, for logs ("start", "output", "get_report", ...).
const char* uhidEventName(uint32_t type);

// The hidraw node (/dev/hidrawN) of the HID device whose physical path is
// `phys`, found through /sys/class/hidraw; empty while there is none.
std::string findHidrawNode(const std::string& phys, const std::string& sysRoot = "/sys");

} // namespace lydrano::uhid_instrument
