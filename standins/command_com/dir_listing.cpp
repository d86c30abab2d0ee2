/*
 * Builds the text of a DIR listing from searches through DosFiles. The argument first becomes a
 * search pattern, the pattern then yields the folder for the heading, and the search adds a line
 * for each entry found. One FindData is filled by find_first and handed on to find_next, so the
 * two must stay in that order. The totals follow once the search ends.
 */
#include "standins/command_com/dir_listing.h"

#include <cstdio>

namespace command_com {

namespace {

// "C:" becomes "C:*.*", the drive's current directory; a backslash added there would name the root
// instead.
std::string folder_pattern(std::string_view folder) {
    std::string pattern(folder);
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
    return pattern + "*.*";
}

// What DIR searches for: a folder named alone means everything in it.
std::string search_pattern(dos::DosFiles& files, std::string_view argument) {
    if (argument.empty()) return "*.*";
    const dos::Result<std::uint8_t> attributes = files.get_attributes(argument);
    if (attributes.ok() && (attributes.value & dos::attr::Directory)) {
        return folder_pattern(argument);
    }
    const std::string text(argument);
    // back() is valid because an empty argument has already returned.
    if (text.back() == '\\' || text.back() == ':') return text + "*.*";
    return text;
}

// The folder part of a pattern, as a full DOS name.
std::string listed_folder(dos::DosFiles& files, const std::string& pattern) {
    const std::size_t cut = pattern.find_last_of("\\:");
    std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    // "C:\UP\" loses its last backslash, but "C:\" keeps it, since "C:" alone would mean the
    // drive's current directory.
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':') {
        folder.pop_back();
    }
    const dos::Result<std::string> full = files.canonical_name(folder);
    return full.ok() ? full.value : folder;
}

std::string entry_line(const dos::FindData& entry) {
    std::string name = entry.name;
    std::string extension;
    const std::size_t dot = name.find('.');
    // A dot in first place is no separator, so "." and ".." stay whole in the name column.
    if (dot != std::string::npos && dot != 0) {
        extension = name.substr(dot + 1);
        name.resize(dot);
    }
    const unsigned date = entry.stamp.date;
    const unsigned time = entry.stamp.time;
    const unsigned hour = time >> 11;
    char line[80];
    char size[16];
    // Both forms are nine columns wide, which keeps the dates aligned.
    if (entry.attributes & dos::attr::Directory) {
        std::snprintf(size, sizeof size, "%-9s", "<DIR>");
    } else {
        std::snprintf(size, sizeof size, "%9lu", static_cast<unsigned long>(entry.size));
    }
    // The packed date counts years from 1980 in its top seven bits: 23 stands for 2003, and (23 +
    // 80) % 100 prints 03. Hour 0 prints as 12 with "a", hour 13 as 1 with "p".
    std::snprintf(line, sizeof line, "%-8s %-3s %s %02u-%02u-%02u %2u:%02u%c\r\n", name.c_str(),
                  extension.c_str(), size, (date >> 5) & 0x0F, date & 0x1F,
                  ((date >> 9) + 80) % 100, hour % 12 == 0 ? 12 : hour % 12, (time >> 5) & 0x3F,
                  hour < 12 ? 'a' : 'p');
    return line;
}

}  // namespace

std::string dir_listing(dos::DosFiles& files, std::string_view argument, int& code) {
    const std::string pattern = search_pattern(files, argument);
    const std::string folder = listed_folder(files, pattern);
    std::string text = "\r\n Volume in drive " + folder.substr(0, 1) + " has no label\r\n" +
                       " Directory of " + folder + "\r\n\r\n";
    dos::FindData entry;
    std::uint64_t bytes = 0;
    int count = 0;
    // The Directory attribute adds folders to the ordinary files the search returns.
    const dos::Error listed = files.find_first(pattern, dos::attr::Directory, entry);
    code = dos::error_code(listed);
    if (listed != dos::Error::None) {
        return text + "File not found\r\n";
    }
    do {
        text += entry_line(entry);
        // Folders count as entries in the total but add no bytes.
        if (!(entry.attributes & dos::attr::Directory)) bytes += entry.size;
        ++count;
    } while (files.find_next(entry) == dos::Error::None);
    char summary[80];
    std::snprintf(summary, sizeof summary, "%9d file(s) %14llu bytes\r\n", count,
                  static_cast<unsigned long long>(bytes));
    return text + summary;
}

}  // namespace command_com
