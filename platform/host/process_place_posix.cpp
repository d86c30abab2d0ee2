/*
 * Finds the executable's folder through the kernel's link in /proc, with argv0 as the fallback,
 * and reads the working directory.
 */
#include "platform/host/process_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace host {

namespace {

// The folder part of an absolute path: "/" for a name in the root folder.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/tool" the slash is at 0, and cutting there would leave an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string running_program_folder(const char* argv0) {
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned count.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return folder_of(std::string(buffer, std::size_t(n)));
    char resolved[PATH_MAX];
    // realpath does not search PATH: a relative argv0 is taken from the current working directory.
    if (argv0 && ::realpath(argv0, resolved)) return folder_of(resolved);
    return {};
}

std::string working_directory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : std::string();
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host
