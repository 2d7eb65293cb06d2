#pragma once
// A full disk without root: while a FileSizeLimit lives, a file this process
// writes cannot grow past a few bytes, so that a save's write fails with
// EFBIG as it would with ENOSPC. SIGXFSZ, which the kernel sends with the
// failed write, is ignored meanwhile. A process may lower its own soft limit
// and raise it again up to the hard one, so both are put back at the end.
// Keep its life short: the test's own log files are bound by it too.
// POSIX only: Windows has no limit a process can set on its own files, and
// there `supported` is false (a test skips the case).

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <sys/resource.h>

#include <csignal>

namespace lydrano::testing {

class FileSizeLimit {
public:
    static constexpr bool supported = true;

    explicit FileSizeLimit(long long bytes)
    {
        ok_ = getrlimit(RLIMIT_FSIZE, &before_) == 0;
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = before_;
        lowered.rlim_cur = rlim_t(bytes);
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The limit is in force.
    bool active() const { return ok_; }

private:
    rlimit before_{};
    void (*signalBefore_)(int) = SIG_DFL;
    bool ok_ = false;
};

#else

namespace lydrano::testing {

class FileSizeLimit {
public:
    static constexpr bool supported = false;
    explicit FileSizeLimit(long long) {}
    bool active() const { return false; }
};

#endif

} // namespace lydrano::testing
