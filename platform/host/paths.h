#pragma once
// Host paths as the host resolves them: links followed, what a path names.

#include <string>

namespace host {

enum class PathKind {
    Missing,  // nothing there, or it cannot be reached
    Folder,
    Other,  // a file, a device, ...
};

struct ResolvedPath {
    // Absolute, without links, "." or ".." and without a trailing slash; empty when Missing.
    std::string path;
    PathKind kind = PathKind::Missing;
};

// `path` made absolute, its links, "." and ".." resolved; empty when it names nothing.
std::string real_path(const std::string& path);
// What `path` names, links followed.
ResolvedPath resolve_path(const std::string& path);
// True when `path` names a folder, links followed.
bool is_folder(const std::string& path);

}  // namespace host
