/*
 * Builds the table of DOS drives for a run, writes it out as a setting, and uses it to find the
 * host file behind a DOS path. The sysop's drives are parsed from text and checked before they
 * join the table, and the fixed letters are refused there, so they cannot displace a fixed drive.
 * A lookup starts at the drive's folder and goes down one path component at a time, matching each
 * against the entries on disk.
 */
#include "check/drives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "check/settings.h"
#include "common/text.h"

namespace check {

namespace {

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `folder` named `name`: exactly, else the one equal to it without regard to case.
std::optional<std::string> entry_named(const std::string& folder, const std::string& name) {
    struct stat info {};
    // The exact name wins when a folder holds several that differ only in case; among the others
    // the first that readdir returns is taken. As lstat does not follow links, a link counts as an
    // entry here, and host_path_of turns it down.
    if (::lstat((folder + "/" + name).c_str(), &info) == 0) return name;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return std::nullopt;
    std::optional<std::string> found;
    const std::string wanted = dos::upper_dos(name);
    while (const dirent* entry = ::readdir(listing)) {
        if (dos::upper_dos(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

}  // namespace

// Entries are added as they are read: when a later one is refused, those before it stay in `map`.
// A letter given twice keeps its last folder.
bool add_extra_drives(std::string_view text, const std::string& base, DriveMap& map,
                      std::string& problem) {
    std::size_t start = 0;
    // The last entry ends at text.size(), which sets `start` one past it and ends the loop. An
    // empty entry, as after a closing ";", is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string entry =
            std::string(dos::trim_blanks(text.substr(start, end - start), dos::blanks_only));
        start = end + 1;
        if (entry.empty()) continue;
        if (entry.size() < 3 || entry[1] != '=') {
            problem = "the drive \"" + entry + "\" is not LETTER=FOLDER";
            return false;
        }
        const char letter = dos::upper_dos(entry.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') {
            problem = "the drive \"" + entry + "\" does not begin with a drive letter";
            return false;
        }
        if (own_letters.find(letter) != std::string_view::npos) {
            problem = std::string("drive ") + letter +
                      ": is one siever-check maps itself (N, H, V, S and Z are taken)";
            return false;
        }
        DriveMap::Drive drive;
        drive.folder = entry.substr(2);
        // The mark is cut off before the path is resolved: "E=/srv/ads:ro" gives the folder
        // "/srv/ads", read-only.
        if (drive.folder.ends_with(":ro")) {
            drive.read_only = true;
            drive.folder.resize(drive.folder.size() - 3);
        }
        drive.folder = absolute_from(base, drive.folder);
        if (!is_folder(drive.folder)) {
            problem = std::string("the folder of drive ") + letter + ": (" + drive.folder +
                      ") does not exist";
            return false;
        }
        map.drives[letter] = drive;
    }
    return true;
}

DriveMap run_drives(const Settings& settings, const std::string& run_root) {
    DriveMap map;
    if (!run_root.empty()) map.drives['N'] = {run_root, false};
    map.drives['H'] = {settings.hold_dir, false};
    map.drives['V'] = {settings.virus_dir, false};
    map.drives['S'] = {settings.folder, true};
    // The message is dropped here: a refused entry only ends the reading, and the run keeps the
    // drives read before it.
    std::string ignored;
    add_extra_drives(settings.drives, settings.folder, map, ignored);
    map.drives['Z'] = {dos_folder_of(settings.siever), true};
    return map;
}

// The map is ordered by letter, so the same drives give the same text, for example
// "E=/srv/ads:ro;N=/tmp/run". The form is the one add_extra_drives reads.
std::string drives_setting(const DriveMap& map) {
    std::string text;
    for (const auto& [letter, drive] : map.drives) {
        if (!text.empty()) text += ';';
        text += letter;
        text += '=';
        text += drive.folder;
        if (drive.read_only) text += ":ro";
    }
    return text;
}

std::string dos_folder_of(const std::string& siever) {
    return folder_of(siever) + "/dos";
}

std::optional<std::string> host_path_of(const DriveMap& map, std::string_view dos_path) {
    if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
    const auto drive = map.drives.find(dos::upper_dos(dos_path.substr(0, 1))[0]);
    if (drive == map.drives.end()) return std::nullopt;
    std::string path = drive->second.folder;
    // Starts behind the colon. In "N:\UP\GAME.ZIP" the part before the first backslash is empty
    // and skipped, then "UP" and "GAME.ZIP" are looked up in turn; "N:UP" is therefore read from
    // the drive's root as well.
    std::size_t start = 2;
    while (start < dos_path.size()) {
        std::size_t end = dos_path.find('\\', start);
        if (end == std::string_view::npos) end = dos_path.size();
        const std::string part = std::string(
            dos::trim_trailing_blanks(dos_path.substr(start, end - start), dos::blanks_only));
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        const std::optional<std::string> entry = entry_named(path, part);
        if (!entry) return std::nullopt;
        // The name as found on disk is appended, not the one asked for, so the result has the
        // host's own case.
        path += "/" + *entry;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
    }
    return path;
}

}  // namespace check
