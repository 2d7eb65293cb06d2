/*
 * Plays a HID instrument to the kernel through uhid. A single-threaded poll loop takes kernel
 * events, commands from stdin, timer ticks and stop signals; reports go to a model that holds the
 * address block and gives the answers, and changes of the block are logged. The device is created
 * last in the setup, and the loop then looks for its hidraw node, announces it and starts the
 * timed pushes. A quit flag, raised by the model, a command or the end of stdin, lets the current
 * round finish before the device is destroyed.
 */
#include "tools/uhid-instrument/Emulator.h"

#include "tools/uhid-instrument/HexText.h"
#include "tools/uhid-instrument/InstrumentReports.h"
#include "tools/uhid-instrument/Privileges.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace lydrano::uhid_instrument {

namespace {

const char* reportTypeName(uint8_t type)
{
    switch (type) {
    case UHID_FEATURE_REPORT: return "feature";
    case UHID_OUTPUT_REPORT: return "output";
    case UHID_INPUT_REPORT: return "input";
    default: return "unknown";
    }
}

bool parseCount(std::string_view text, int* n)
{
    // Parsing stops at the first character that is no digit, so the end must be checked too: "12x"
    // is refused, though *n then already holds 12. "-1" parses whole and is refused by its sign.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *n);
    return ec == std::errc() && end == text.data() + text.size() && *n >= 0;
}

constexpr auto ReadyTimeout = std::chrono::seconds(20);

} // namespace

Emulator::Emulator(EmulatorOptions options)
    : options_(std::move(options)), model_(options_.outputBytes + 1)
{
    model_.faults() = options_.faults;
    std::copy(options_.block.begin(), options_.block.end(), model_.addressBlock().begin());
    // The starting content counts as logged, so the first "block" line in the log is a real
    // change.
    loggedBlock_ = model_.addressBlock();
    // The callback holds this object's address, so the emulator must stay where it was built while
    // the model can call it.
    model_.onUnplugRequest = [this] { quit_ = true; };
    // A path no other device has, to find our hidraw node by it.
    phys_ = "uhid-instrument/" + std::to_string(::getpid());
}

Emulator::~Emulator()
{
    // setUp() may have failed halfway, so each handle is closed only if it was opened.
    if (log_)
        std::fclose(log_);
    if (signalFd_ >= 0)
        ::close(signalFd_);
    if (timerFd_ >= 0)
        ::close(timerFd_);
    if (readyFd_ >= 0)
        ::close(readyFd_);
}

void Emulator::logLine(const std::string& line)
{
    if (!log_)
        return;
    std::fputs(line.c_str(), log_);
    std::fputc('\n', log_);
    std::fflush(log_); // tests read the log while the emulator runs
}

void Emulator::logBlockIfChanged()
{
    // A write that leaves the same bytes adds no line.
    if (model_.addressBlock() == loggedBlock_)
        return;
    loggedBlock_ = model_.addressBlock();
    logLine("block " + toHex(loggedBlock_));
}

bool Emulator::setUp()
{
    // /dev/uhid first, then root is given up before any other file is opened.
    if (const std::string error = device_.open(options_.uhidPath); !error.empty())
        return fail(error);
    std::string error;
    const std::optional<Credentials> target =
        dropTarget(::geteuid(), std::getenv("SUDO_UID"), std::getenv("SUDO_GID"), &error);
    if (!error.empty())
        return fail(error);
    // No target and no error means there is nothing to give up, and the setup goes on as the
    // present user.
    if (target) {
        if (error = dropPrivileges(*target); !error.empty())
            return fail(error);
    }
    if (!options_.logPath.empty()) {
        const int fd = openLogFile(options_.logPath);
        if (fd < 0 || !(log_ = ::fdopen(fd, "a"))) {
            if (fd >= 0)
                ::close(fd);
            return fail("cannot open log " + options_.logPath + ": " + std::strerror(errno));
        }
    }
    if (!options_.readyFile.empty()) {
        // Created empty here, so a bad path fails before the device exists. The node's path is
        // written in checkReady(), so a reader has to wait for the content, not just for the file.
        readyFd_ = createNewFile(options_.readyFile);
        if (readyFd_ < 0)
            return fail("cannot create the ready file " + options_.readyFile + ": " + std::strerror(errno) +
                        (errno == EEXIST ? " (it must not exist yet)" : ""));
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Unblocked, these signals would end the process by their default action instead of waiting in
    // signalFd_, and run() would not get to destroy the device.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC);
    // With the reader of stdout gone, a print then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    error = device_.create({
        .name = options_.product,
        .uniq = options_.serial,
        .phys = phys_,
        .vendorId = options_.vendorId,
        .productId = options_.productId,
        .descriptor = instrumentReportDescriptor(InputReportBytes, options_.outputBytes),
    });
    if (!error.empty())
        return fail(error);
    return true;
}

bool Emulator::fail(const std::string& error)
{
    std::fprintf(stderr, "uhid-instrument: %s\n", error.c_str());
    return false;
}

bool Emulator::checkReady()
{
    // False means only that the device has started but its node cannot be found yet. Before
    // UHID_START the answer is true, so the deadline in run() is not applied then.
    if (!node_.empty() || !started_)
        return true;
    const std::string node = findHidrawNode(phys_);
    // A path counts only once it exists in the file system, so that no client is told of a node
    // that is not there yet.
    if (node.empty() || ::access(node.c_str(), F_OK) != 0)
        return false;
    node_ = node;
    if (readyFd_ >= 0) {
        const std::string line = node_ + '\n';
        if (::write(readyFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::fprintf(stderr, "uhid-instrument: cannot write the ready file: %s\n", std::strerror(errno));
        ::close(readyFd_);
        // Marks the file as closed for the destructor. It is complete before "ready" is printed,
        // so whoever waits for that line can read it.
        readyFd_ = -1;
    }
    std::printf("ready %s\n", node_.c_str());
    std::fflush(stdout);
    if (options_.pushEveryMs > 0) {
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        // 1500 ms becomes 1 s and 500000000 ns.
        const long ns = static_cast<long>(options_.pushEveryMs % 1000) * 1000000L;
        itimerspec spec{};
        spec.it_interval = {options_.pushEveryMs / 1000, ns};
        // A first expiry of zero would leave the timer disarmed; this way the first push comes one
        // full interval after the node is ready.
        spec.it_value = spec.it_interval;
        timerfd_settime(timerFd_, 0, &spec, nullptr);
    }
    return true;
}

void Emulator::handleOutput(std::span<const uint8_t> report)
{
    model_.setOutputReport(report);
    logBlockIfChanged();
}

void Emulator::handleGetReport(const UhidEvent& ev)
{
    if (ev.reportType != UHID_INPUT_REPORT) {
        logLine(std::string("get ") + reportTypeName(ev.reportType) + " " + std::to_string(ev.reportNumber) +
                " error");
        // The kernel keeps the requester waiting for a reply with this id, so a refusal has to be
        // sent as well.
        device_.replyGetReport(ev.id, {}, EIO);
        return;
    }
    std::array<uint8_t, InputReportBytes> report{};
    report[0] = ev.reportNumber;
    const int n = model_.getInputReport(report);
    if (n < 0) {
        logLine("get input " + std::to_string(ev.reportNumber) + " error");
        device_.replyGetReport(ev.id, {}, EIO);
        return;
    }
    // The model answers how many bytes it filled, and only those are sent.
    const auto reply = std::span(report).first(size_t(n));
    logLine("get input " + std::to_string(ev.reportNumber) + " " + toHex(reply));
    device_.replyGetReport(ev.id, reply);
}

void Emulator::handleEvent(const UhidEvent& ev)
{
    switch (ev.type) {
    case UHID_START:
        // From here on checkReady() searches for the node.
        started_ = true;
        logLine("start");
        break;
    case UHID_STOP:
    case UHID_OPEN:
    case UHID_CLOSE:
        logLine(uhidEventName(ev.type));
        break;
    case UHID_OUTPUT:
        logLine("out " + toHex(ev.data));
        handleOutput(ev.data);
        break;
    case UHID_SET_REPORT:
        logLine(std::string("set ") + reportTypeName(ev.reportType) + " " + std::to_string(ev.reportNumber) +
                " " + toHex(ev.data));
        if (ev.reportType == UHID_OUTPUT_REPORT) {
            const bool taken = model_.setOutputReport(ev.data);
            // Logged before the reply, so a client whose write has returned finds the new block in
            // the log already.
            logBlockIfChanged();
            device_.replySetReport(ev.id, taken ? 0 : EIO);
        } else {
            device_.replySetReport(ev.id, EIO);
        }
        break;
    case UHID_GET_REPORT:
        handleGetReport(ev);
        break;
    default:
        break;
    }
}

void Emulator::push()
{
    // Timer and "push" commands share one count, so the reports number on across both.
    const auto report = counterReport(pushed_++);
    device_.sendInput(report);
    logLine("in " + toHex(report));
}

void Emulator::handleCommand(std::string_view line)
{
    const auto words = splitWords(line);
    if (words.empty())
        return;
    int n = 0;
    if (words[0] == "quit") {
        quit_ = true;
    } else if (words[0] == "push" && words.size() == 2 && parseCount(words[1], &n)) {
        for (int i = 0; i < n; ++i)
            push();
    } else if (words[0] == "input" && words.size() >= 2) {
        std::string hex;
        // The words are joined before parsing, so "input 01 02" and "input 0102" send the same
        // bytes.
        for (size_t i = 1; i < words.size(); ++i)
            hex += words[i];
        auto bytes = fromHex(hex);
        if (!bytes) {
            std::fprintf(stderr, "uhid-instrument: bad hex in: %.*s\n", int(line.size()), line.data());
            return;
        }
        // Short reports are filled with zeros up to InputReportBytes; longer ones go out whole.
        bytes->resize(std::max<size_t>(bytes->size(), InputReportBytes), 0);
        device_.sendInput(*bytes);
        logLine("in " + toHex(*bytes));
    } else if (words[0] == "set") {
        std::string error;
        // Only the faults are passed on to the running model; what setUp() used to create the
        // device, such as its name and IDs, is not sent again.
        if (!applyOptions(options_, std::span(words).subspan(1), &error))
            std::fprintf(stderr, "uhid-instrument: %s\n", error.c_str());
        else
            model_.faults() = options_.faults;
    } else {
        std::fprintf(stderr, "uhid-instrument: unknown command: %.*s\n", int(line.size()), line.data());
    }
    // Acknowledge, so a test knows the command has taken effect.
    std::printf("done %.*s\n", int(words[0].size()), words[0].data());
    std::fflush(stdout);
}

void Emulator::readCommands()
{
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        quit_ = true; // whoever controlled us has gone
        return;
    }
    // A read may end within a line or bring several: "pu" stays in the buffer until "sh 2" and its
    // newline arrive.
    commandBuffer_.append(buf, static_cast<size_t>(n));
    size_t newline;
    // Lines after a "quit" are left unhandled.
    while (!quit_ && (newline = commandBuffer_.find('\n')) != std::string::npos) {
        const std::string line = commandBuffer_.substr(0, newline);
        commandBuffer_.erase(0, newline + 1);
        handleCommand(line);
    }
}

int Emulator::run()
{
    if (!setUp())
        return 1;
    const auto readyDeadline = std::chrono::steady_clock::now() + ReadyTimeout;
    while (!quit_) {
        if (!checkReady() && std::chrono::steady_clock::now() > readyDeadline) {
            std::fprintf(stderr, "uhid-instrument: no hidraw node appeared\n");
            return 1;
        }
        // poll() skips negative descriptors, so stdin without the commands option and the timer
        // before it is made keep their slots, and the indexes below stay fixed.
        pollfd fds[4] = {{device_.fd(), POLLIN, 0}, {signalFd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        if (options_.commands)
            fds[2].fd = STDIN_FILENO;
        fds[3].fd = timerFd_;
        // Until the node is found, look for it every 10 ms.
        const int timeout = node_.empty() ? 10 : -1;
        if (::poll(fds, 4, timeout) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("uhid-instrument: poll");
            return 1;
        }
        // Looked at first: a stop leaves the other descriptors of this round unread, but still
        // destroys the device below.
        if (fds[1].revents & POLLIN)
            break;
        // Errors and hang-ups go to the read as well, which reports them; ignored, they would make
        // poll() return at once each time.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            auto ev = device_.readEvent();
            if (!ev) {
                std::fprintf(stderr, "uhid-instrument: reading uhid: %s\n", device_.lastError().c_str());
                return 1;
            }
            handleEvent(*ev);
        }
        // A closed pipe may report only POLLHUP; the read then finds the end of input and sets the
        // quit flag.
        if (fds[2].revents & (POLLIN | POLLHUP))
            readCommands();
        if (fds[3].revents & POLLIN) {
            // The read resets the timer's count, so ticks missed during a slow round give one
            // push, not several.
            uint64_t expirations = 0;
            if (::read(timerFd_, &expirations, sizeof expirations) > 0)
                push();
        }
    }
    device_.destroy();
    logLine("unplug");
    return 0;
}

} // namespace lydrano::uhid_instrument
