/*
 * Runs a program through host::run_child and turns the way it started and ended into a
 * ProgramResult. The overloads that take a timeout or input only fill a ProgramOptions and pass it
 * on, so the child is set up in one place. The result starts with exit code -1 and zero costs, and
 * each early return leaves the fields not yet reached at those values.
 */
#include "tests/support/program_run.h"

#include <chrono>

#include "platform/host/child_process_posix.h"

namespace test_support {

// A call without a fourth argument lands here, as the options overload has no default for it.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          int timeout_seconds) {
    ProgramOptions options;
    options.timeout_seconds = timeout_seconds;
    return run_program(program, arguments, environment, options);
}

ProgramResult run_program_with_input(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment,
                                     const std::optional<std::string>& input, int timeout_seconds) {
    ProgramOptions options;
    options.timeout_seconds = timeout_seconds;
    options.input = input;
    return run_program(program, arguments, environment, options);
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const ProgramOptions& options) {
    host::ChildSpec spec;
    spec.program = program;
    spec.follow_program_link = true;  // /bin/sh and the like
    spec.arguments = arguments;
    spec.working_dir = options.working_directory;
    for (const auto& [name, value] : environment) spec.environment.push_back(name + "=" + value);
    spec.stdin_bytes = options.input;
    spec.stdout_stream = host::ChildStream::Capture;
    spec.stderr_stream = host::ChildStream::Capture;
    spec.time_limit = std::chrono::seconds(options.timeout_seconds);
    // The peak memory of a run counts what the test holds when it starts the program, never the
    // test's own peak (a test may have made a large file in memory before).
    spec.copy_parent_memory = true;

    ProgramResult result;
    host::ChildHooks hooks;
    // Both captured streams feed this one hook, so the text is joined in the order the pieces are
    // delivered. The hook holds a reference to result, which must outlive the run.
    hooks.output = [&result](std::string_view bytes) { result.output += bytes; };
    const auto started = std::chrono::steady_clock::now();
    const host::ChildResult ran = host::run_child(spec, hooks);
    switch (ran.start) {
        case host::ChildStart::Ran:
            break;
        case host::ChildStart::Missing:
        case host::ChildStart::Refused:
            // A program that itself exits with 127 gives the same code, but its wall time is
            // filled in, while here it stays 0.
            result.exit_code = 127;  // as a shell reports a program it cannot start
            return result;
        case host::ChildStart::NoResources:
            return result;
    }
    // Output collected before the limit is kept, but the code stays -1 and time and memory stay 0,
    // so a test must not read those as measured costs.
    if (ran.end == host::ChildEnd::TimedOut) return result;
    result.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.max_rss_kb = ran.peak_rss_kb;
    // A child that ended in another way, without an exit code of its own, keeps -1 although its
    // time and memory are already recorded.
    if (ran.end == host::ChildEnd::Exited) result.exit_code = ran.exit_code;
    return result;
}

}  // namespace test_support
