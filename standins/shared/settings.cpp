#include "standins/shared/settings.h"

#include <unistd.h>

#include <climits>

namespace standin {

bool read_settings(Settings& out, std::string& problem) {
    return pc::read_platform_settings(pc::process_environment(), out, problem);
}

std::string own_folder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace standin
