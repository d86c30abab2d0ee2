#include "standins/shared/host_runner.h"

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
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {

namespace {

// Only these folders are searched: a program can never come from the work directory.
constexpr const char* system_folders[] = {"/usr/bin", "/bin"};

constexpr int watch_interval_ms = 20;
// How often the wait looks for the program's end where the kernel has no pidfd.
constexpr int fallback_interval_ms = 2;

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The child's environment: nothing of the caller's settings reaches the host program (zip,
// unzip and arj read default switches from ZIPOPT, UNZIP and ARJ_SW).
std::vector<std::string> child_environment() {
    std::vector<std::string> out = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"HOME", "TMPDIR"}) {
        if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    }
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

int memory_file(const std::string& bytes) {
    const int fd = ::memfd_create("input", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

[[noreturn]] void fail_in_child(int report_fd) {
    const int error = errno;
    ssize_t ignored = ::write(report_fd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// In the child, which shares our memory until its exec: async-signal-safe calls only, and
// nothing of ours is changed but errno. `report_fd` (close-on-exec) carries errno
// back when the program cannot be started.
[[noreturn]] void exec_child(const HostCommand& command, char* const* argv, char* const* envp,
                             int input_fd, int output_fd, int report_fd) {
    ::setsid();
    if (::dup2(input_fd, 0) < 0 || ::dup2(output_fd, 1) < 0) fail_in_child(report_fd);
    if (command.capture_output && command.capture_errors && ::dup2(output_fd, 2) < 0) {
        fail_in_child(report_fd);
    }
    if (report_fd > 3) ::close_range(3, unsigned(report_fd - 1), 0);
    ::close_range(unsigned(report_fd + 1), UINT_MAX, 0);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) ::sigaction(number, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (command.file_size_limit > 0) {
        const rlimit size{rlim_t(command.file_size_limit), rlim_t(command.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    if (::chdir(command.working_dir.c_str()) != 0) fail_in_child(report_fd);
    ::execve(argv[0], argv, envp);
    fail_in_child(report_fd);
}

// Starts the child by vfork: it borrows our memory until its exec, so a start copies none of
// our page tables. No handler of ours may run in the child meanwhile: every signal is held
// until the child has set them all back to their defaults. Only the parent returns; a function
// of its own, so that nothing of the caller's lives across the vfork.
[[gnu::noinline]] pid_t start_child(const HostCommand& command, char* const* argv,
                                    char* const* envp, int input_fd, int output_fd, int report_fd) {
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::vfork();
    if (pid == 0) exec_child(command, argv, envp, input_fd, output_fd, report_fd);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pid;
}

// Moves a descriptor above 2, so that the child's dup2 onto 0 and 1 clears close-on-exec.
int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

void drain(int& fd, HostOutcome& outcome) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = captured_bytes_kept - outcome.output.size();
            outcome.output.append(buffer, std::min(room, std::size_t(n)));
            if (std::size_t(n) > room) outcome.output_cut = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) close_fd(fd);
        return;
    }
}

}  // namespace

std::string find_host_program(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    for (const char* folder : system_folders) {
        const std::string path = std::string(folder) + "/" + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

HostOutcome run_host_command(const HostCommand& command) {
    HostOutcome outcome;
    const std::string program = find_host_program(command.program);
    if (program.empty()) {
        outcome.end = HostEnd::NotFound;
        return outcome;
    }
    std::vector<std::string> argv_texts = {program};
    argv_texts.insert(argv_texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> env_texts = child_environment();
    const std::vector<char*> argv = pointers(argv_texts);
    const std::vector<char*> envp = pointers(env_texts);

    int input_fd = above_standard(command.input ? memory_file(*command.input)
                                                : ::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int read_end = -1;
    int output_fd = -1;
    if (command.capture_output) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read_end = above_standard(fds[0]);
            output_fd = above_standard(fds[1]);
            ::fcntl(read_end, F_SETFL, O_NONBLOCK);
        }
    } else if (command.quiet) {
        output_fd = above_standard(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    } else {
        output_fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    }
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) == 0) {
        report[0] = above_standard(report[0]);
        report[1] = above_standard(report[1]);
    }
    if (input_fd < 0 || output_fd < 0 || report[0] < 0 || report[1] < 0) {
        for (int* fd : {&input_fd, &output_fd, &read_end, &report[0], &report[1]}) close_fd(*fd);
        return outcome;
    }

    const pid_t pid =
        start_child(command, argv.data(), envp.data(), input_fd, output_fd, report[1]);
    close_fd(input_fd);
    close_fd(output_fd);
    close_fd(report[1]);
    if (pid < 0) {
        close_fd(read_end);
        close_fd(report[0]);
        return outcome;
    }
    // The report pipe closes at a successful exec; an errno on it means no start.
    int child_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    close_fd(report[0]);
    if (got == ssize_t(sizeof child_error)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        close_fd(read_end);
        return outcome;
    }

    // The program's pidfd wakes the wait the moment it ends; without one (an older kernel) the
    // wait looks again every few milliseconds.
    int pid_fd = int(::syscall(SYS_pidfd_open, pid, 0));
    const int longest_sleep_ms = pid_fd >= 0 ? watch_interval_ms : fallback_interval_ms;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(command.timeout_s);
    auto next_watch = std::chrono::steady_clock::now();
    HostEnd killed_for = HostEnd::Exited;
    int status = 0;
    for (;;) {
        // Seen ended but not yet reaped, so its process group cannot have gone to another.
        siginfo_t ended{};
        if (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (ended.si_pid == pid) {
                // Once the program has ended, what it left running in its group goes with it.
                ::kill(-pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
        } else if (errno != EINTR) {
            status = 0xFF00;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (killed_for == HostEnd::Exited) {
            if (now >= deadline) {
                killed_for = HostEnd::TimedOut;
            } else if (command.watch && now >= next_watch) {
                // watch_interval_ms after its last call, however often output wakes the wait.
                if (!command.watch(pid)) killed_for = HostEnd::Stopped;
                next_watch =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(watch_interval_ms);
            }
            // The program leads its own session: its whole process group goes.
            if (killed_for != HostEnd::Exited) ::kill(-pid, SIGKILL);
        }
        int sleep_ms = longest_sleep_ms;
        if (killed_for == HostEnd::Exited) {
            const auto next = command.watch ? std::min(next_watch, deadline) : deadline;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                next - std::chrono::steady_clock::now());
            sleep_ms = int(
                std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 0, longest_sleep_ms));
        }
        pollfd waits[2] = {{pid_fd, POLLIN, 0}, {read_end, POLLIN, 0}};
        const int count = ::poll(waits, 2, sleep_ms);
        if (count > 0 && read_end >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            drain(read_end, outcome);
        }
    }
    close_fd(pid_fd);
    while (read_end >= 0) {
        // The pipe is closed by now unless a helper escaped the group: read what is there.
        const int before = read_end;
        drain(read_end, outcome);
        if (read_end == before) close_fd(read_end);
    }

    if (killed_for != HostEnd::Exited) {
        outcome.end = killed_for;
    } else if (WIFEXITED(status)) {
        outcome.end = HostEnd::Exited;
        outcome.exit_code = WEXITSTATUS(status);
    } else {
        outcome.end = HostEnd::Signalled;
        outcome.exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
    }
    return outcome;
}

std::optional<std::uint64_t> bytes_written(int pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/io";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[512];
    ssize_t got = 0;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    text[got] = '\0';
    const char* field = std::strstr(text, "wchar: ");
    if (field == nullptr) return std::nullopt;
    return std::strtoull(field + 7, nullptr, 10);
}

std::string describe_outcome(const HostOutcome& outcome) {
    switch (outcome.end) {
        case HostEnd::Exited:
            return "exit code " + std::to_string(outcome.exit_code);
        case HostEnd::Signalled:
            return "ended by signal " + std::to_string(outcome.exit_code - 128);
        case HostEnd::TimedOut:
            return "ran past DOS_CHILD_TIMEOUT and was ended";
        case HostEnd::Stopped:
            return "was stopped";
        case HostEnd::NotFound:
            return "is not installed";
        case HostEnd::NotStarted:
            break;
    }
    return "could not be started";
}

}  // namespace standin
