/*
 * Runs a DOS program as a host child process and reports its exit code or a DOS error. The program
 * path and the current DOS directory are first mapped to host paths, then the tail, environment
 * and stream choices are gathered into one description, and the child runs while the caller waits.
 * Drives and current directory reach the child as text in its environment, built from their state
 * at the time of the call.
 */
#include "platform/dos/load_execute.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/child_process_posix.h"

namespace dos {

namespace {

std::string_view name_of(std::string_view entry) {
    // With no '=' find gives npos and the whole entry counts as the name, so a bare "DOS_CWD" is
    // filtered out too.
    return entry.substr(0, entry.find('='));
}

// Variables a parent sets afresh for its child, or keeps to itself (its serial ports).
bool replaced_for_child(std::string_view name) {
    return name == "DOS_DRIVES" || name == "DOS_CWD" || name == "DOS_COM1" || name == "DOS_COM2" ||
           name == "DOS_COM3" || name == "DOS_COM4";
}

Error dos_error_of(host::ChildStart start) {
    switch (start) {
        case host::ChildStart::Ran:
            return Error::None;
        case host::ChildStart::Missing:
            return Error::FileNotFound;
        case host::ChildStart::Refused:
            return Error::AccessDenied;
        case host::ChildStart::NoResources:
            return Error::InsufficientMemory;
    }
    // Reached only for a value outside the listed ones. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return Error::AccessDenied;
}

}  // namespace

// Only the space character splits; tabs and quotes stay in the pieces as ordinary characters. "  A
// /B" gives "A" and "/B".
std::vector<std::string> split_command_tail(std::string_view tail) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < tail.size()) {
        const std::size_t blank = tail.find(' ', at);
        const std::size_t end = blank == std::string_view::npos ? tail.size() : blank;
        if (end > at) out.emplace_back(tail.substr(at, end - at));
        // After the last piece this is size + 1, which ends the loop.
        at = end + 1;
    }
    return out;
}

std::vector<std::string> environment_entries(const std::map<std::string, std::string>& variables) {
    std::vector<std::string> out;
    out.reserve(variables.size());
    for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
    return out;
}

std::vector<std::string> child_environment(const std::vector<std::string>& parent,
                                           const DriveMap& drives, const DosFiles& files) {
    std::vector<std::string> out;
    out.reserve(parent.size() + 2);
    for (const std::string& entry : parent) {
        // Names must match in full, so DOS_COM1 is dropped while DOS_COM10 is passed on. Dropping
        // the old entries before adding the new ones keeps DOS_DRIVES and DOS_CWD from appearing
        // twice.
        if (!replaced_for_child(name_of(entry))) out.push_back(entry);
    }
    out.push_back("DOS_DRIVES=" + drives.setting());
    out.push_back("DOS_CWD=" + files.cwd_setting());
    return out;
}

Result<int> load_and_execute(const DriveMap& drives, const DosFiles& files,
                             const std::vector<std::string>& parent_environment,
                             const ExecRequest& request) {
    Result<int> result;
    // Resolved before the directory, so when both would fail the caller sees the program's error.
    const Result<std::string> program = files.host_path(request.program);
    if (!program.ok()) {
        result.error = program.error;
        return result;
    }
    const Result<std::string> cwd = files.current_directory();
    // Two steps can fail here, finding the DOS directory and mapping it to the host; both end as
    // PathNotFound below, and the more exact error is dropped.
    const Result<std::string> working_dir =
        cwd.ok() ? files.host_path(cwd.value) : Result<std::string>{{}, cwd.error};
    if (!working_dir.ok()) {
        result.error = Error::PathNotFound;
        return result;
    }

    host::ChildSpec spec;
    spec.program = program.value;
    spec.arguments = split_command_tail(request.tail);
    spec.working_dir = working_dir.value;
    spec.environment = child_environment(parent_environment, drives, files);
    spec.stdin_fd = request.stdin_fd;
    spec.stdin_bytes = request.input;
    // Without an output callback both streams are inherited, whatever the two capture flags say.
    const bool capture = bool(request.output);
    spec.stdout_stream =
        capture && request.capture_stdout ? host::ChildStream::Capture : host::ChildStream::Inherit;
    spec.stderr_stream =
        capture && request.capture_stderr ? host::ChildStream::Capture : host::ChildStream::Inherit;
    host::ChildHooks hooks;
    hooks.output = request.output;
    hooks.poll = request.poll;
    hooks.poll_interval_ms = request.poll_interval_ms;

    const host::ChildResult child = host::run_child(spec, hooks);
    // Called whether or not the child could be started, since the start result is looked at only
    // afterwards.
    files.note_child_run();
    result.error = dos_error_of(child.start);
    // The exit code is copied only after a successful start, so callers must look at the error
    // before the value.
    if (result.ok()) result.value = child.exit_code;
    return result;
}

}  // namespace dos
