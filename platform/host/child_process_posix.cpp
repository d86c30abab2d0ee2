#include "platform/host/child_process_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>

namespace host {

namespace {

// Owns one descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void release() { fd_ = -1; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Moves a descriptor of ours above 2, so that the child's dup2 onto 0-2 never overwrites one
// of them and always makes a copy, which close-on-exec does not close; -1 stays -1.
int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// A close-on-exec pipe whose two ends lie above 2.
bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(above_standard(fds[0]));
    write_end.reset(above_standard(fds[1]));
    return read_end.get() >= 0 && write_end.get() >= 0;
}

// A close-on-exec memory file holding `bytes`, positioned at its start; -1 on failure.
int memory_file(const std::string& bytes) {
    Fd file(::memfd_create("stdin", MFD_CLOEXEC));
    if (file.get() < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += std::size_t(n);
    }
    if (::lseek(file.get(), 0, SEEK_SET) != 0) return -1;
    const int fd = file.get();
    file.release();
    return above_standard(fd);
}

// argv / envp arrays pointing into the request's strings; built before the start, since the
// child may only make async-signal-safe calls.
std::vector<char*> pointers(const std::string& first, const std::vector<std::string>& rest) {
    std::vector<char*> out;
    if (!first.empty()) out.push_back(const_cast<char*>(first.c_str()));
    for (const std::string& s : rest) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

[[noreturn]] void fail_in_child(int report_fd) {
    const int error = errno;
    ssize_t ignored = ::write(report_fd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Sets one limit, soft and hard alike. A failure leaves the inherited limit, which is then
// below the one asked for (lowering a limit never fails), so it is not a reason to give up.
void limit(int resource, const std::optional<std::uint64_t>& bytes) {
    if (!bytes) return;
    const rlimit both{rlim_t(*bytes), rlim_t(*bytes)};
    ::setrlimit(resource, &both);
}

// Runs in the child, which shares our memory until its exec: only async-signal-safe calls
// from here on, and nothing of ours is changed but errno.
[[noreturn]] void exec_child(const ChildSpec& spec, char* const* argv, char* const* envp,
                             int stdin_fd, int capture_fd, int discard_fd, int report_fd) {
    if (spec.group == ChildGroup::Session && ::setsid() < 0) fail_in_child(report_fd);
    if (spec.group == ChildGroup::Own && ::setpgid(0, 0) != 0) fail_in_child(report_fd);
    const auto target = [&](ChildStream stream, int own) {
        switch (stream) {
            case ChildStream::Capture:
                return capture_fd;
            case ChildStream::Discard:
                return discard_fd;
            case ChildStream::Inherit:
                break;
        }
        return own;
    };
    const int out_fd = target(spec.stdout_stream, 1);
    const int err_fd = target(spec.stderr_stream, 2);
    if (stdin_fd != 0 && ::dup2(stdin_fd, 0) < 0) fail_in_child(report_fd);
    if (out_fd != 1 && ::dup2(out_fd, 1) < 0) fail_in_child(report_fd);
    if (err_fd != 2 && ::dup2(err_fd, 2) < 0) fail_in_child(report_fd);
    // dup2 leaves the copies open across exec even when the source was close-on-exec.
    for (int fd = 0; fd <= 2; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    // Nothing above 2 survives the exec; the report pipe closes itself when exec succeeds.
    if (report_fd > 3) ::close_range(3, report_fd - 1, 0);
    ::close_range(report_fd + 1, UINT_MAX, 0);

    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        ::sigaction(signal_number, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    limit(RLIMIT_CORE, spec.core_limit_bytes);
    limit(RLIMIT_FSIZE, spec.file_limit_bytes);

    if (!spec.working_dir.empty() && ::chdir(spec.working_dir.c_str()) != 0) {
        fail_in_child(report_fd);
    }
    ::execve(spec.program.c_str(), argv, envp);
    fail_in_child(report_fd);
}

// Starts the child by vfork (unless it is to copy our memory): it borrows our memory until its
// exec, so a start copies none of our page tables. No handler of ours may run in the child
// meanwhile: every signal is held until the child has set them all back to their defaults.
// Only the parent returns; a function of its own, so that nothing of the caller's lives across
// the vfork.
[[gnu::noinline]] pid_t start_child(const ChildSpec& spec, char* const* argv, char* const* envp,
                                    int stdin_fd, int capture_fd, int discard_fd, int report_fd,
                                    int& start_error) {
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = spec.copy_parent_memory ? ::fork() : ::vfork();
    if (pid == 0) exec_child(spec, argv, envp, stdin_fd, capture_fd, discard_fd, report_fd);
    start_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pid;
}

ChildResult start_failure(int error_number) {
    ChildResult result;
    result.error_number = error_number;
    switch (error_number) {
        case ENOENT:
        case ENOTDIR:
            result.start = ChildStart::Missing;
            break;
        case EMFILE:
        case ENFILE:
        case EAGAIN:
        case ENOMEM:
            result.start = ChildStart::NoResources;
            break;
        default:
            result.start = ChildStart::Refused;
            break;
    }
    return result;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

constexpr short ready_to_read = POLLIN | POLLHUP | POLLERR;
// How long a wait without a pidfd sleeps before it looks for the child's end again.
constexpr int fallback_interval_ms = 2;

// A descriptor that becomes readable when the child ends; -1 where the kernel has none.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reads what is there without blocking; false once the pipe is closed or broken.
bool drain(int fd, const ChildHooks& hooks) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (hooks.output) hooks.output(std::string_view(buffer, std::size_t(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Waits for the started child, reading the captured output, polling the caller and watching
// the child meanwhile. The child's pidfd (where the kernel has them) wakes the wait the moment
// the child ends; without one the wait looks again every few milliseconds. With nothing to
// poll or watch and no time limit, the wait sleeps until the child ends or writes: a parent
// that wakes for nothing slows the child it waits for.
ChildResult wait_for_child(pid_t pid, std::chrono::steady_clock::time_point started,
                           const ChildSpec& spec, const ChildHooks& hooks, int capture_fd) {
    const Fd child_end(open_pidfd(pid));
    // A child that leads its group is ended with all it started there.
    const pid_t kill_target = spec.group == ChildGroup::Parent ? pid : -pid;
    const bool limited = spec.time_limit.has_value();
    const auto deadline = started + spec.time_limit.value_or(std::chrono::milliseconds(0));
    auto next_watch = started;
    ChildEnd killed_for = ChildEnd::Exited;
    bool pipe_open = capture_fd >= 0;
    int status = 0;
    rusage usage{};
    for (;;) {
        // Seen ended but not yet reaped, so its process group cannot have gone to another.
        siginfo_t ended{};
        if (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (ended.si_pid == pid) {
                if (spec.end_group_with_child && spec.group != ChildGroup::Parent) {
                    ::kill(-pid, SIGKILL);
                }
                while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                break;
            }
        } else if (errno != EINTR) {
            status = 0xFF00;  // lost track of the child: report failure (exit code 255)
            break;
        }
        if (killed_for == ChildEnd::Exited) {
            const auto now = std::chrono::steady_clock::now();
            if (limited && now >= deadline) {
                killed_for = ChildEnd::TimedOut;
            } else if (hooks.watch && now >= next_watch) {
                if (!hooks.watch(int(pid))) killed_for = ChildEnd::Stopped;
                next_watch = std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(hooks.watch_interval_ms);
            }
            if (killed_for != ChildEnd::Exited) ::kill(kill_target, SIGKILL);
        }
        if (hooks.poll) hooks.poll();
        // The next thing due: the caller's poll, the watch, the time limit (a moment past it).
        std::chrono::milliseconds::rep sleep_ms = -1;
        const auto due = [&](std::chrono::milliseconds::rep ms) {
            ms = std::max<std::chrono::milliseconds::rep>(ms, 0);
            sleep_ms = sleep_ms < 0 ? ms : std::min(sleep_ms, ms);
        };
        const auto until = [](std::chrono::steady_clock::time_point when) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       when - std::chrono::steady_clock::now())
                       .count() +
                   1;
        };
        if (hooks.poll) due(hooks.poll_interval_ms);
        if (killed_for == ChildEnd::Exited) {
            if (hooks.watch) due(until(next_watch));
            if (limited) due(until(deadline));
        }
        if (child_end.get() < 0) due(fallback_interval_ms);
        // A negative descriptor is left out of the poll.
        pollfd waits[2] = {{child_end.get(), POLLIN, 0}, {pipe_open ? capture_fd : -1, POLLIN, 0}};
        const int sleep = int(std::min<std::chrono::milliseconds::rep>(sleep_ms, INT_MAX));
        if (::poll(waits, 2, sleep) > 0 && (waits[1].revents & ready_to_read)) {
            pipe_open = drain(capture_fd, hooks);
        }
    }
    // What the child left in the pipe; a grandchild still holding it open does not hold us up.
    if (pipe_open) drain(capture_fd, hooks);
    if (hooks.poll) hooks.poll();

    ChildResult result;
    result.exit_code = exit_code_of(status);
    result.end = killed_for != ChildEnd::Exited ? killed_for
                 : WIFSIGNALED(status)          ? ChildEnd::Signalled
                                                : ChildEnd::Exited;
    result.peak_rss_kb = usage.ru_maxrss;
    return result;
}

}  // namespace

ChildResult run_child(const ChildSpec& spec, const ChildHooks& hooks) {
    // A link is never followed, not even to start a program, unless the caller says so.
    struct stat info {};
    const int found = spec.follow_program_link ? ::stat(spec.program.c_str(), &info)
                                               : ::lstat(spec.program.c_str(), &info);
    if (found != 0) return start_failure(errno);
    if (!S_ISREG(info.st_mode)) return start_failure(EACCES);

    Fd null_input;
    int stdin_fd = spec.stdin_fd;
    if (spec.stdin_bytes) {
        null_input.reset(memory_file(*spec.stdin_bytes));
        if (null_input.get() < 0) return start_failure(errno);
        stdin_fd = null_input.get();
    } else if (stdin_fd < 0) {
        null_input.reset(above_standard(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
        if (null_input.get() < 0) return start_failure(errno);
        stdin_fd = null_input.get();
    }
    Fd report_read, report_write;
    if (!make_pipe(report_read, report_write)) return start_failure(errno);
    const auto any = [&](ChildStream stream) {
        return spec.stdout_stream == stream || spec.stderr_stream == stream;
    };
    const bool capture = any(ChildStream::Capture);
    Fd capture_read, capture_write;
    if (capture) {
        if (!make_pipe(capture_read, capture_write)) return start_failure(errno);
        ::fcntl(capture_read.get(), F_SETFL, O_NONBLOCK);
    }
    Fd discard;
    if (any(ChildStream::Discard)) {
        discard.reset(above_standard(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
        if (discard.get() < 0) return start_failure(errno);
    }

    const std::vector<char*> argv = pointers(spec.program, spec.arguments);
    const std::vector<char*> envp = pointers(std::string(), spec.environment);

    int start_error = 0;
    const pid_t pid = start_child(spec, argv.data(), envp.data(), stdin_fd, capture_write.get(),
                                  discard.get(), report_write.get(), start_error);
    if (pid < 0) return start_failure(start_error);
    const auto started = std::chrono::steady_clock::now();
    report_write.reset();
    capture_write.reset();
    discard.reset();
    null_input.reset();

    int child_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof child_error)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return start_failure(child_error);
    }

    return wait_for_child(pid, started, spec, hooks, capture_read.get());
}

}  // namespace host
