#include "standins/shared/host_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/child_process_posix.h"

namespace standin {

namespace {

// Only these folders are searched: a program can never come from the work directory.
constexpr const char* system_folders[] = {"/usr/bin", "/bin"};

constexpr int watch_interval_ms = 20;

// The child's environment: nothing of the caller's settings reaches the host program (zip,
// unzip and arj read default switches from ZIPOPT, UNZIP and ARJ_SW).
std::vector<std::string> child_environment() {
    std::vector<std::string> out = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"HOME", "TMPDIR"}) {
        if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    }
    return out;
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
    // A host program runs in the folder it is given, never wherever the stand-in happens to be.
    if (command.working_dir.empty()) return outcome;

    host::ChildSpec spec;
    spec.program = program;
    // The system folders hold links to programs (sh is one): they were found by name there.
    spec.follow_program_link = true;
    spec.arguments = command.arguments;
    spec.working_dir = command.working_dir;
    spec.environment = child_environment();
    spec.stdin_bytes = command.input;
    spec.stdout_stream = command.capture_output ? host::ChildStream::Capture
                         : command.quiet        ? host::ChildStream::Discard
                                                : host::ChildStream::Inherit;
    if (command.capture_output && command.capture_errors) {
        spec.stderr_stream = host::ChildStream::Capture;
    }
    // The program leads its own session: its whole process group goes at the time limit, at a
    // stop of the watch and when the program itself ends.
    spec.group = host::ChildGroup::Session;
    spec.end_group_with_child = true;
    spec.core_limit_bytes = 0;
    if (command.file_size_limit > 0) spec.file_limit_bytes = command.file_size_limit;
    spec.time_limit = std::chrono::seconds(command.timeout_s);

    host::ChildHooks hooks;
    hooks.output = [&outcome](std::string_view bytes) {
        const std::size_t room = captured_bytes_kept - outcome.output.size();
        outcome.output.append(bytes.substr(0, room));
        if (bytes.size() > room) outcome.output_cut = true;
    };
    if (command.watch) {
        hooks.watch = command.watch;
        hooks.watch_interval_ms = watch_interval_ms;
    }

    const host::ChildResult result = host::run_child(spec, hooks);
    if (result.start != host::ChildStart::Ran) return outcome;
    switch (result.end) {
        case host::ChildEnd::Exited:
            outcome.end = HostEnd::Exited;
            outcome.exit_code = result.exit_code;
            break;
        case host::ChildEnd::Signalled:
            outcome.end = HostEnd::Signalled;
            outcome.exit_code = result.exit_code;
            break;
        case host::ChildEnd::TimedOut:
            outcome.end = HostEnd::TimedOut;
            break;
        case host::ChildEnd::Stopped:
            outcome.end = HostEnd::Stopped;
            break;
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
