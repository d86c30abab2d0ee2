/*
 * Asks the system about the running process: the executable through /proc, the working folder
 * through getcwd(), the environment from the C library's environ array; a path that cannot be had
 * comes back as an empty string.
 */
#include "platform/host/this_process.h"

#include <unistd.h>

#include <climits>

#include "platform/host/paths.h"

extern char** environ;

namespace host {

std::string executable_path() {
    char buffer[PATH_MAX];
    // readlink() writes no terminating zero, so the string is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

std::string running_program_folder(const char* argv0) {
    std::string path = executable_path();
    if (path.empty() && argv0) path = real_path(argv0);
    if (path.empty()) return {};
    const std::size_t slash = path.rfind('/');
    // "/usr/bin/tool" gives "/usr/bin"; for "/tool" the cut would leave nothing, hence the case
    // for slash 0.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string working_folder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) out.emplace_back(*entry);
    return out;
}

}  // namespace host
