/*
 * Turns a text such as "C=/srv/bbs/c;D=/mnt/files:ro" into a table of 26 optional drives, and
 * writes that table back as text for a child process. Parsing takes the entries from left to
 * right, puts each folder through one shared check that resolves it on the host, and only then
 * fills in C: and Z: from the defaults. The first problem ends the parse with a message and no
 * map, so a caller gets a complete table or none. Lookup and writing back only read the table.
 */
#include "platform/dos/drive_map.h"

#include <utility>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_text.h"
#include "platform/host/paths.h"

namespace dos {

namespace {

constexpr int drive_z = 25;

std::string letter_name(int number) {
    return std::string(1, char('A' + number)) + ":";
}

// Readable form of a piece of the setting for a message: control bytes shown as "?".
std::string printable(std::string_view text) {
    std::string out;
    // At most 200 bytes are kept, so a huge setting cannot flood the message. The cast matters
    // where char is signed: a UTF-8 byte such as 0xC3 would compare as negative and turn into "?".
    for (const char c : text.substr(0, 200)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    if (text.size() > 200) out += "...";
    return out;
}

// The folder as an absolute path without links or a trailing slash; empty with `problem`
// filled when it cannot serve as a drive.
std::string checked_folder(int number, const std::string& folder, std::string& problem) {
    // The empty test must come first, because front() on an empty string is undefined.
    if (folder.empty() || folder.front() != '/') {
        problem = "drive " + letter_name(number) + " folder \"" + printable(folder) +
                  "\" is not an absolute path";
        return {};
    }
    host::ResolvedPath resolved = host::resolve_path(folder);
    if (resolved.kind == host::PathKind::Missing) {
        problem =
            "drive " + letter_name(number) + " folder \"" + printable(folder) + "\" does not exist";
        return {};
    }
    if (resolved.kind != host::PathKind::Folder) {
        problem = "drive " + letter_name(number) + " folder \"" + printable(folder) +
                  "\" is not a folder";
        return {};
    }
    std::string root = std::move(resolved.path);
    // The map is passed on to children as "L=path;...", so a ';' could not travel.
    if (root.find(';') != std::string::npos) {
        problem =
            "drive " + letter_name(number) + " folder \"" + printable(root) + "\" contains a ';'";
        return {};
    }
    return root;
}

}  // namespace

std::optional<DriveMap> DriveMap::parse(std::string_view setting, const std::string& default_c,
                                        const std::string& default_z, std::string& problem) {
    problem.clear();
    DriveMap map;
    if (setting.find('\0') != std::string_view::npos) {
        problem = "the setting contains a NUL byte";
        return std::nullopt;
    }
    std::string_view rest = setting;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = trim_blanks(rest.substr(0, end));
        // The npos case needs its own branch: npos + 1 wraps to 0, which would hand back the same
        // text and loop forever.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (entry.empty()) continue;  // ";;" and a trailing ';' are harmless

        const std::size_t equals = entry.find('=');
        const std::string_view letter = trim_blanks(entry.substr(0, equals));
        // Without a '=' the letter is cut from the whole entry, so a bare "C" passes the length
        // and range tests and is turned away only by the npos test.
        if (equals == std::string_view::npos || letter.size() != 1 ||
            !((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z'))) {
            problem = "entry \"" + printable(entry) +
                      "\" is not of the form LETTER=/folder (letters A to Z, entries separated "
                      "by ';')";
            return std::nullopt;
        }
        // Clearing bit 0x20 folds lower case to upper: 'd' (0x64) becomes 'D' (0x44), giving 3.
        // The letter test above keeps the result within 0 to 25, so it can index the table
        // unchecked.
        const int number = (letter[0] & ~0x20) - 'A';
        if (map.drives_[number]) {
            problem = "drive " + letter_name(number) + " is named twice";
            return std::nullopt;
        }
        std::string_view folder = trim_blanks(entry.substr(equals + 1));
        // The suffix can only switch read-only on, so Z: stays read-only whether or not its entry
        // ends in ":ro".
        bool read_only = number == drive_z;
        constexpr std::string_view ro_suffix = ":ro";
        if (folder.size() >= ro_suffix.size() &&
            folder.substr(folder.size() - ro_suffix.size()) == ro_suffix) {
            read_only = true;
            folder.remove_suffix(ro_suffix.size());
        }
        const std::string root = checked_folder(number, std::string(folder), problem);
        // An empty root means failure, and checked_folder has already put the reason in `problem`.
        if (root.empty()) return std::nullopt;
        map.drives_[number] = Drive{root, read_only};
    }

    // Defaults come after the loop so that an entry in the setting wins. An unneeded default is
    // not checked at all, but one that is needed and has a bad folder fails the whole parse.
    const int drive_c = 2;
    if (!map.drives_[drive_c] && !default_c.empty()) {
        const std::string root = checked_folder(drive_c, default_c, problem);
        if (root.empty()) return std::nullopt;
        map.drives_[drive_c] = Drive{root, false};
    }
    if (!map.drives_[drive_z] && !default_z.empty()) {
        const std::string root = checked_folder(drive_z, default_z, problem);
        if (root.empty()) return std::nullopt;
        map.drives_[drive_z] = Drive{root, true};
    }
    return map;
}

const Drive* DriveMap::drive(int number) const {
    if (number < 0 || number >= int(drives_.size()) || !drives_[number]) return nullptr;
    // Points into the map itself, so the pointer is good only while this map exists and is not
    // assigned to.
    return &*drives_[number];
}

// Entries come out in letter order, whatever order they were given in: "d=/x;C=/y" becomes
// "C=/y;D=/x" when neither folder is a link. An empty table gives an empty string.
std::string DriveMap::setting() const {
    std::string out;
    for (int number = 0; number < int(drives_.size()); ++number) {
        if (!drives_[number]) continue;
        if (!out.empty()) out += ';';
        out += char('A' + number);
        out += '=';
        out += drives_[number]->host_root;
        if (drives_[number]->read_only) out += ":ro";
    }
    return out;
}

}  // namespace dos
