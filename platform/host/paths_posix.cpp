/*
 * Resolves host paths with realpath and stat, both of which follow links. Failure is told by an
 * empty path or false, without the reason.
 */
#include "platform/host/paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace host {

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

ResolvedPath resolve_path(const std::string& path) {
    std::string resolved = real_path(path);
    struct stat info {};
    // The path can vanish between the two calls, so a failing stat counts as Missing too.
    if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0) return {};
    return ResolvedPath{std::move(resolved),
                        S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other};
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace host
