#pragma once
// What the benchmarks that run programs share: a start of a program with its output thrown away,
// and the CPU time of the children that ended.

#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/host/child_process_posix.h"

extern char** environ;

namespace bench {

// Starts a host program with its output thrown away and waits for it; its exit code, -1 when it
// could not start or was ended by a signal. An empty `env` passes on the benchmark's own
// environment.
inline int run_quietly(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& env, const std::string& directory = "") {
    if (arguments.empty()) return -1;
    host::ChildSpec spec;
    spec.program = arguments.front();
    spec.follow_program_link = true;
    spec.arguments.assign(arguments.begin() + 1, arguments.end());
    spec.working_dir = directory;
    spec.environment = env;
    if (env.empty()) {
        for (char** entry = environ; *entry != nullptr; ++entry) spec.environment.push_back(*entry);
    }
    spec.stdout_stream = host::ChildStream::Discard;
    spec.stderr_stream = host::ChildStream::Discard;
    const host::ChildResult result = host::run_child(spec, {});
    return result.start == host::ChildStart::Ran && result.end == host::ChildEnd::Exited
               ? result.exit_code
               : -1;
}

// CPU seconds (user and system) of every child ended so far: a measure that the load of the
// machine changes far less than the wall time.
inline double children_cpu_seconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench
