#pragma once
// Starting and waiting for one host child process: execve of a given file (never a shell,
// never a PATH search), its own working directory and environment, no descriptor but 0, 1
// and 2 inherited, signal dispositions and mask reset to the defaults.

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
};

struct ChildSpec {
    std::string program;                   // absolute host file, started as given
    std::vector<std::string> arguments;    // argv[1] on; argv[0] is `program`
    std::string working_dir;               // host folder
    std::vector<std::string> environment;  // "NAME=value" entries
    int stdin_fd = -1;                     // the child's standard input; -1: /dev/null
    // When set, the child reads these bytes as its standard input instead (from a memory file).
    std::optional<std::string> stdin_bytes;
    ChildStream stdout_stream = ChildStream::Inherit;
    ChildStream stderr_stream = ChildStream::Inherit;
    // The child leads a process group of its own, so that a signal of the terminal (Ctrl-C)
    // reaches only the parent, which decides what becomes of the child.
    bool own_process_group = false;
};

struct ChildHooks {
    // Bytes the child wrote to a captured stream, in the order they came.
    std::function<void(std::string_view)> output;
    // Called every `poll_interval_ms` while the child runs, and whenever output arrives. The
    // wait itself ends the moment the child does, whatever the interval.
    std::function<void()> poll;
    int poll_interval_ms = 2;
};

enum class ChildStart {
    Ran,          // the child ran and ended; exit_code holds its code
    Missing,      // no such file (or folder on the way)
    Refused,      // the file exists but cannot be started (no execute bit, not a program, ...)
    NoResources,  // the parent could not make a pipe or a process
};

struct ChildResult {
    ChildStart start = ChildStart::Ran;
    int exit_code = 0;     // 0-255; a child ended by a signal gives 128 + the signal number
    int error_number = 0;  // errno of a failed start
};

// Runs the child and waits for it; captured output is handed to hooks.output as it arrives.
ChildResult run_child(const ChildSpec& spec, const ChildHooks& hooks);

}  // namespace host
