#pragma once
// Runs one host program for a stand-in, through host::run_child: found by its bare name in a
// fixed list of system folders (never through a shell, never a PATH search), started with
// execve in a session of its own (no controlling terminal, so nothing can ask for a password),
// standard input from /dev/null unless bytes are handed to it, a small fixed environment with
// LC_ALL=C, no core dumps, and a time limit after which the whole session is killed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct HostCommand {
    std::string program;                 // bare name, e.g. "zip"
    std::vector<std::string> arguments;  // argv[1] on
    std::string working_dir;             // host folder the program runs in
    std::optional<std::string> input;    // standard input bytes; none: /dev/null
    bool capture_output = false;         // standard output into HostOutcome::output
    bool capture_errors = false;         // with capture_output: standard error there as well
    bool quiet = false;                  // standard output to /dev/null (when not captured)
    std::uint64_t file_size_limit = 0;   // largest file the program may write; 0: no limit
    int timeout_s = 600;
    // Called about every 20 ms with the program's process id while it runs; returning false ends
    // it (a failure).
    std::function<bool(int pid)> watch;
};

enum class HostEnd {
    Exited,     // exit_code holds its code
    Signalled,  // ended by a signal (a crash, or the file size limit)
    TimedOut,   // killed at the time limit
    Stopped,    // killed because `watch` said so
    NotFound,   // no such program in the system folders
    NotStarted  // fork, pipe or exec failed
};

struct HostOutcome {
    HostEnd end = HostEnd::NotStarted;
    int exit_code = 0;
    // What was captured, up to captured_bytes_kept; output_cut when more came.
    std::string output;
    bool output_cut = false;
};

// The most a capture keeps of what a program writes (a hostile archive can make unzip write a
// line for each of a million members).
constexpr std::size_t captured_bytes_kept = std::size_t(16) << 20;

inline HostCommand host_command(std::string program, std::vector<std::string> arguments) {
    HostCommand command;
    command.program = std::move(program);
    command.arguments = std::move(arguments);
    return command;
}

// The absolute path of a program in the system folders; empty when none is there.
std::string find_host_program(const std::string& name);

HostOutcome run_host_command(const HostCommand& command);

// Exited with code 0. A code of 128 or more is a crash report, never success.
inline bool host_succeeded(const HostOutcome& outcome) {
    return outcome.end == HostEnd::Exited && outcome.exit_code == 0;
}

// The bytes a running program has handed to write calls so far, those of its children that
// ended included; none when the system does not tell.
std::optional<std::uint64_t> bytes_written(int pid);

// A short text of how the program ended, for a stand-in's message ("exit code 9", "timed out").
std::string describe_outcome(const HostOutcome& outcome);

}  // namespace standin
