#pragma once
// Starting and waiting for one host child process: execve of a given file (never a shell,
// never a PATH search), its own working directory and environment, no descriptor but 0, 1
// and 2 inherited, signal dispositions and mask reset to the defaults. Every program of the
// system that starts another (siever, sievecfg, siever-check, the stand-ins) starts it here.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Where a child's standard output or error goes.
enum class ChildStream {
    Inherit,  // the parent's own descriptor
    Capture,  // a pipe read by the parent while it waits (output and error share one pipe)
    Discard,  // /dev/null
};

// The child's place among the host's processes.
enum class ChildGroup {
    Parent,  // in the parent's process group
    // The leader of a process group of its own, so that a signal of the terminal (Ctrl-C)
    // reaches only the parent, which decides what becomes of the child.
    Own,
    // The leader of a session of its own: a group of its own with no controlling terminal,
    // so that nothing it starts can ask for a password at the terminal.
    Session,
};

struct ChildSpec {
    std::string program;                   // absolute host file, started as given
    std::vector<std::string> arguments;    // argv[1] on; argv[0] is `program`
    std::string working_dir;               // host folder; empty: the parent's
    std::vector<std::string> environment;  // "NAME=value" entries
    int stdin_fd = -1;                     // the child's standard input; -1: /dev/null
    // When set, the child reads these bytes as its standard input instead (from a memory file).
    std::optional<std::string> stdin_bytes;
    ChildStream stdout_stream = ChildStream::Inherit;
    ChildStream stderr_stream = ChildStream::Inherit;
    ChildGroup group = ChildGroup::Parent;
    // With a group of its own: once the child has ended, whatever it left running in its group
    // is killed before the wait returns.
    bool end_group_with_child = false;
    // A program that is a symbolic link is refused unless this is set (an upload's member can be
    // a link to anything).
    bool follow_program_link = false;
    // Limits the child runs under, soft and hard alike; none: as inherited. A limit above the
    // inherited hard limit leaves the inherited one, which is lower.
    std::optional<std::uint64_t> core_limit_bytes;  // the largest core dump (0: none)
    std::optional<std::uint64_t> file_limit_bytes;  // the largest file it may write
    // How long the child may run; none: as long as it likes. Past it the child is killed, with
    // its group when it leads one.
    std::optional<std::chrono::milliseconds> time_limit;
    // The child starts with a copy of the parent's memory (fork) instead of borrowing it until
    // its exec (vfork): slower, since the parent's page tables are copied, but the child's peak
    // memory then counts only what the parent holds at the start, not the parent's own peak.
    bool copy_parent_memory = false;
};

struct ChildHooks {
    // Bytes the child wrote to a captured stream, in the order they came.
    std::function<void(std::string_view)> output;
    // The parent's own work while it waits: called every `poll_interval_ms` while the child
    // runs, whenever output arrives, and once after it has ended. The wait itself ends the
    // moment the child does, whatever the interval.
    std::function<void()> poll;
    int poll_interval_ms = 2;
    // Looks at the running child, handed its process id: first right after the start, then
    // `watch_interval_ms` after its last call, however often output wakes the wait; never once
    // the child has ended or been stopped. Returning false stops the child: it is killed, with
    // its group when it leads one.
    std::function<bool(int pid)> watch;
    int watch_interval_ms = 20;
};

enum class ChildStart {
    Ran,          // the child ran and ended; exit_code holds its code
    Missing,      // no such file (or folder on the way)
    Refused,      // the file exists but cannot be started (no execute bit, not a program, ...)
    NoResources,  // the parent could not make a pipe or a process
};

// How a child that ran came to its end.
enum class ChildEnd {
    Exited,     // by itself
    Signalled,  // by a signal it was sent or caused (a crash, its file size limit)
    TimedOut,   // killed at its time limit
    Stopped,    // killed because the watch said so
};

struct ChildResult {
    ChildStart start = ChildStart::Ran;
    ChildEnd end = ChildEnd::Exited;
    int exit_code = 0;     // 0-255; a child ended by a signal gives 128 + the signal number
    int error_number = 0;  // errno of a failed start
    // The peak resident size of the child and of the children it waited for. The parent's
    // own peak counts too, since the child shares the parent's memory until its exec; with
    // ChildSpec::copy_parent_memory only what the parent holds when the child starts does.
    long peak_rss_kb = 0;
};

// Runs the child and waits for it; captured output is handed to hooks.output as it arrives.
ChildResult run_child(const ChildSpec& spec, const ChildHooks& hooks);

}  // namespace host
