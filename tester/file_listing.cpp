#include "tester/file_listing.h"

#include <cstdint>

namespace tester {

namespace {

constexpr std::uint8_t hidden_and_system = dos::attr::Hidden | dos::attr::System;

std::string pattern_in(std::string_view directory) {
    return directory.empty() ? std::string("*.*") : std::string(directory) + "\\*.*";
}

}  // namespace

std::vector<ListedFile> list_files(dos::DosFiles& files, std::string_view directory) {
    std::vector<ListedFile> listing;
    dos::FindData found;
    for (int result = files.find_first(pattern_in(directory), hidden_and_system, found);
         result == dos::error::None; result = files.find_next(found)) {
        if (found.attributes & (dos::attr::Directory | dos::attr::Volume)) continue;
        listing.push_back({found.name, found.stamp});
    }
    return listing;
}

std::vector<std::string> list_subdirectories(dos::DosFiles& files, std::string_view directory) {
    std::vector<std::string> listing;
    dos::FindData found;
    for (int result = files.find_first(pattern_in(directory),
                                       hidden_and_system | dos::attr::Directory, found);
         result == dos::error::None; result = files.find_next(found)) {
        if (!(found.attributes & dos::attr::Directory) || found.name.starts_with('.')) continue;
        listing.push_back(found.name);
    }
    return listing;
}

}  // namespace tester
