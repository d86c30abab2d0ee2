#include "tester/overwrite_watch.h"

#include <functional>
#include <vector>

namespace tester {

namespace {

constexpr std::uint8_t listed_entries =
    dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System | dos::attr::Directory;
// The platform's DOS paths have no length limit of their own; this bound only keeps a walk
// within what a host path can hold.
constexpr std::size_t deepest_prefix = 4096;

// Calls `visit` with the relative path and search entry of every file below the current
// directory, sub-directories first listed, then walked.
void for_each_file(dos::DosFiles& files, const std::string& prefix,
                   const std::function<void(const std::string&, const dos::FindData&)>& visit) {
    std::vector<std::string> folders;
    dos::FindData found;
    for (int listing = files.find_first(prefix + "*.*", listed_entries, found);
         listing == dos::error::None; listing = files.find_next(found)) {
        if (found.attributes & dos::attr::Directory) {
            if (!found.name.starts_with('.')) folders.push_back(found.name);
        } else if (!(found.attributes & dos::attr::Volume)) {
            visit(prefix + found.name, found);
        }
    }
    for (const std::string& folder : folders) {
        const std::string below = prefix + folder + "\\";
        if (below.size() <= deepest_prefix) for_each_file(files, below, visit);
    }
}

}  // namespace

OverwriteWatch::OverwriteWatch(dos::DosFiles& files) : files_(files) {
    for_each_file(files_, "", [&](const std::string& path, const dos::FindData& found) {
        before_.emplace(path, Identity{found.host_inode, found.host_changed_ns});
    });
}

bool OverwriteWatch::written_over() const {
    bool written = false;
    for_each_file(files_, "", [&](const std::string& path, const dos::FindData& found) {
        const auto noted = before_.find(path);
        if (noted != before_.end() &&
            noted->second != Identity{found.host_inode, found.host_changed_ns}) {
            written = true;
        }
    });
    return written;
}

}  // namespace tester
