#include "tester/overwrite_watch.h"

#include <cstdint>
#include <functional>

namespace tester {

namespace {

constexpr std::uint8_t listed_entries =
    dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System | dos::attr::Directory;
// The platform's DOS paths have no length limit of their own; this bound only keeps a walk
// within what a host path can hold.
constexpr std::size_t deepest_prefix = 4096;

// Calls `visit` with the relative path and attributes of every file below the current
// directory, sub-directories first listed, then walked.
void for_each_file(dos::DosFiles& files, const std::string& prefix,
                   const std::function<void(const std::string&, std::uint8_t)>& visit) {
    std::vector<std::string> folders;
    dos::FindData found;
    for (int listing = files.find_first(prefix + "*.*", listed_entries, found);
         listing == dos::error::None; listing = files.find_next(found)) {
        if (found.attributes & dos::attr::Directory) {
            if (!found.name.starts_with('.')) folders.push_back(found.name);
        } else if (!(found.attributes & dos::attr::Volume)) {
            visit(prefix + found.name, found.attributes);
        }
    }
    for (const std::string& folder : folders) {
        const std::string below = prefix + folder + "\\";
        if (below.size() <= deepest_prefix) for_each_file(files, below, visit);
    }
}

}  // namespace

OverwriteWatch::OverwriteWatch(dos::DosFiles& files) : files_(files) {
    for_each_file(files_, "", [&](const std::string& path, std::uint8_t attributes) {
        before_.insert(path);
        if (attributes & dos::attr::Archive) {
            files_.set_attributes(
                path, attributes & (dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System));
        }
    });
}

bool OverwriteWatch::written_over() const {
    bool written = false;
    for_each_file(files_, "", [&](const std::string& path, std::uint8_t attributes) {
        if ((attributes & dos::attr::Archive) && before_.count(path) != 0) written = true;
    });
    return written;
}

}  // namespace tester
