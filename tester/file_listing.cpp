/*
 * Lists a directory through one DOS search and sorts the entries into files and sub-directories;
 * list_files and list_subdirectories each run that search and keep one half. command_operand makes
 * a listed name fit for a command line.
 */
#include "tester/file_listing.h"

#include <cstdint>

namespace tester {

namespace {

constexpr std::uint8_t hidden_and_system = dos::attr::Hidden | dos::attr::System;

// An empty directory gives "*.*", the current one; "WORK" gives "WORK\*.*".
std::string pattern_in(std::string_view directory) {
    return directory.empty() ? std::string("*.*") : std::string(directory) + "\\*.*";
}

}  // namespace

DirectoryListing list_directory(dos::DosFiles& files, std::string_view directory) {
    DirectoryListing listing;
    dos::FindData found;
    for (dos::Error result = files.find_first(pattern_in(directory),
                                              hidden_and_system | dos::attr::Directory, found);
         result == dos::Error::None; result = files.find_next(found)) {
        // A volume label is neither file nor directory and would otherwise be listed as a file.
        if (found.attributes & dos::attr::Volume) continue;
        if (!(found.attributes & dos::attr::Directory)) {
            listing.files.push_back({found.name, found.stamp, found.host_inode});
        } else if (!found.name.starts_with('.')) {
            // Names with a leading dot never get here, which keeps out "." and "..".
            listing.directories.push_back(found.name);
        }
    }
    return listing;
}

std::string command_operand(std::string_view listed_name) {
    // "-A.ZIP" becomes ".\-A.ZIP".
    if (listed_name.starts_with('-')) return ".\\" + std::string(listed_name);
    return std::string(listed_name);
}

std::vector<ListedFile> list_files(dos::DosFiles& files, std::string_view directory) {
    return list_directory(files, directory).files;
}

std::vector<std::string> list_subdirectories(dos::DosFiles& files, std::string_view directory) {
    return list_directory(files, directory).directories;
}

}  // namespace tester
