/*
 * Turns the archivers' listings into Member records and works out from the names alone, without
 * touching the disk, where each member would land. A stored name passes through two steps:
 * landed_path gives the host path under one archiver's rule, and dos_place turns that into the key
 * by which DOS would tell places apart. landing_problem, find_member and count_landing_with
 * compare those keys, while has_member compares stored names directly. All of them know a folder
 * by the '/' that ends its name, so a parser must supply it where the listing does not.
 */
#include "standins/shared/members.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"

namespace standin {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return left on the line would become part of the member's name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "./-x" as "-x": jlha keeps the "./" a name beginning with '-' is handed to it with.
std::string plain(std::string name) {
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    return name;
}

// Splits "a/b/c" into "a/b" and "c" ("" and "c" without a folder).
std::pair<std::string, std::string> split_last(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::vector<Member> parse_zip_names(const std::string& listing) {
    std::vector<Member> members;
    for (const std::string& line : lines_of(listing)) {
        if (!line.empty()) members.push_back({line, false});
    }
    return members;
}

// Reads line by line with one piece of memory: whether the previous line opened an entry. A member
// without a UNIX mode line keeps the defaults, neither folder nor special.
std::vector<Member> parse_arj_listing(const std::string& listing) {
    static const std::regex entry("^[0-9]{3,}\\) (.+)$");
    // Version, host, sizes, ratio, date and time, then the mode of a member made on UNIX.
    static const std::regex mode(
        "^ *[0-9]+ +\\S+ +[0-9]+ +[0-9]+ +\\S+ +\\S+ +\\S+ +([-du])[-r][-w][-xsS][-r][-w][-xsS][-r]"
        "[-w][-xtT] ");
    static const std::regex link("^    (SymLink|HardLink) -> ");
    std::vector<Member> members;
    // True only for the line right after an entry, so text shaped like a mode line anywhere else
    // changes no member.
    bool after_entry = false;
    std::smatch match;
    for (const std::string& line : lines_of(listing)) {
        if (std::regex_match(line, match, entry)) {
            members.push_back({match[1].str()});
            after_entry = true;
            continue;
        }
        if (after_entry && std::regex_search(line, match, mode)) {
            // "001) SUB" followed by a mode "drwxr-xr-x" becomes "SUB/". The entry pattern asks
            // for at least one character, so back() has one to read.
            if (match[1] == "d" && members.back().name.back() != '/') members.back().name += '/';
            members.back().special = match[1] == "u";
        } else if (!members.empty() && members.back().special && std::regex_search(line, link)) {
            // A link is first marked special by its 'u' mode, then turned into a link by this
            // later line. Clearing the mark also keeps a second such line from matching.
            members.back().special = false;
            members.back().is_link = true;
        }
        after_entry = false;
    }
    return members;
}

std::vector<Member> parse_lhasa_listing(const std::string& listing) {
    // Mode, owner, size, ratio, then the stamp ("Dec 22 13:56" or "Nov 14  2023") and the name.
    static const std::regex entry(
        "^(\\S+) .*? ([A-Z][a-z]{2} [ 0-9][0-9] (?: [0-9]{4}|[0-9]{2}:[0-9]{2})) (.*)$");
    std::vector<Member> members;
    // Dashed rules seen so far: 0 is the heading, 1 the members, 2 the totals.
    int rules = 0;
    std::smatch match;
    for (const std::string& line : lines_of(listing)) {
        if (line.rfind("----------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules != 1) continue;
        Member member;
        member.is_link = !line.empty() && line[0] == 'l';
        // The pattern stops at the first stamp, so a name that itself holds something like a date
        // stays whole. A line that does not match is kept whole as a name rather than dropped, so
        // the member still shows up in later checks.
        member.name = std::regex_match(line, match, entry) ? match[3].str() : line;
        if (member.is_link) {
            const std::size_t arrow = member.name.find(" -> ");
            if (arrow != std::string::npos) member.name.resize(arrow);
        }
        members.push_back(member);
    }
    return members;
}

// Loops because the prefixes may be mixed: "/.././A/../B" gives "A/../B", the inner ".." being
// left for landed_path. The result is a view into the caller's text and must not outlive it.
std::string_view arj_kept_name(std::string_view stored) {
    for (;;) {
        if (stored.starts_with("/")) {
            stored.remove_prefix(1);
        } else if (stored.starts_with("./")) {
            stored.remove_prefix(2);
        } else if (stored.starts_with("../")) {
            stored.remove_prefix(3);
        } else {
            return stored;
        }
    }
}

// Builds a stack of steps. "A/../../X" lands at "A/X" for Unzip and at "X" for Lhasa, and for Arj
// gives no value, as the second ".." finds the stack empty.
std::optional<std::string> landed_path(std::string_view stored, Landing rule) {
    if (rule == Landing::Arj) stored = arj_kept_name(stored);
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (start <= stored.size()) {
        // With no '/' left, find gives npos, which min turns into the end of the name; start then
        // passes the size and ends the loop.
        const std::size_t end = std::min(stored.find('/', start), stored.size());
        const std::string_view step = stored.substr(start, end - start);
        const bool last = end == stored.size();
        start = end + 1;
        if (step.empty() || step == ".") continue;
        if (step != "..") {
            steps.push_back(step);
        } else if (rule == Landing::Unzip) {
            // Only a ".." with nothing after it counts as last: "A/.." becomes "A/__", but "A/../"
            // becomes "A".
            if (last) steps.push_back("__");
        } else if (!steps.empty()) {
            steps.pop_back();
        } else if (rule == Landing::Arj) {
            return std::nullopt;
        }
    }
    std::string landed;
    for (const std::string_view step : steps) {
        if (!landed.empty()) landed += '/';
        landed += step;
    }
    return landed;
}

// A '\' inside one host step parts folders here, so "sub/a\b.txt" and "SUB/A/B.TXT" both give
// "SUB\A\B.TXT". The result is for comparing, not for opening a host file.
std::string dos_place(std::string_view landed) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= landed.size()) {
        const std::size_t end = std::min(landed.find_first_of("/\\", start), landed.size());
        const std::string step = dos::drop_name_padding(landed.substr(start, end - start));
        start = end + 1;
        if (step.empty() || step == ".") continue;
        if (step != "..") {
            steps.push_back(dos::upper_dos(step));
        } else if (!steps.empty()) {
            steps.pop_back();
        }
    }
    std::string place;
    for (const std::string& step : steps) {
        if (!place.empty()) place += '\\';
        place += step;
    }
    return place;
}

// Works in two passes, since a member may clash with one listed after it: the first gathers the
// places, the second checks the folders above each. The first problem found is returned.
std::string landing_problem(const std::vector<Member>& members, Landing rule,
                            std::size_t longest_path) {
    struct Place {
        std::string key;
        // Points into `members`, which must stay unchanged while the places are in use.
        const Member* member;
        bool folder;
    };
    std::vector<Place> places;
    std::unordered_map<std::string, const Member*> files;  // place of each member no folder
    for (const Member& member : members) {
        const std::optional<std::string> landed = landed_path(member.name, rule);
        if (!landed) return member.name + " would land outside the current directory";
        if (landed->size() > longest_path) {
            return member.name + ": its path is too long for the scanner to reach";
        }
        std::string key = dos_place(*landed);
        // A name such as "./" lands nowhere and takes no place. An empty name also leaves here,
        // before back() is called on it below.
        if (key.empty()) continue;
        const bool folder = member.name.back() == '/';
        // emplace refuses a key already taken, which reveals the second file on one place. It
        // copies the key, so the key can still be moved into `places` afterwards.
        if (!folder && !files.emplace(key, &member).second) {
            return "holds " + member.name + " more than once";
        }
        places.push_back({std::move(key), &member, folder});
    }
    // Whatever lands inside a link or a file, in either order: a link would take it wherever it
    // points, a file cannot hold it. A folder may be listed again.
    for (const Place& place : places) {
        // Tries each folder above the place, from the top: "A\B\C.TXT" looks up "A", then "A\B".
        for (std::size_t end = place.key.find('\\'); end != std::string::npos;
             end = place.key.find('\\', end + 1)) {
            const auto found = files.find(place.key.substr(0, end));
            if (found != files.end()) {
                return place.member->name + " would land inside " + found->second->name +
                       ", which is no folder";
            }
        }
        // Only folders are looked up at their own place; a file would find its own entry.
        const auto found = place.folder ? files.find(place.key) : files.end();
        if (found != files.end()) {
            return place.member->name + " would land where " + found->second->name +
                   " lands, which is no folder";
        }
    }
    return {};
}

// Brings the wanted name into dos_place form and compares it in two parts. For "sub\readme.txt"
// the folder is "SUB" and the last name "README.TXT"; a member stored as "./Sub/readme.txt" passes
// the folder test, and its last name is then judged among its neighbours.
std::optional<std::string> find_member(const std::vector<Member>& members,
                                       std::string_view dos_name, Landing rule) {
    const std::string wanted = dos_place(dos_name);
    const std::size_t wanted_split = wanted.rfind('\\');
    const std::string wanted_folder =
        wanted_split == std::string::npos ? std::string() : wanted.substr(0, wanted_split);
    const std::string wanted_last =
        wanted_split == std::string::npos ? wanted : wanted.substr(wanted_split + 1);

    std::vector<std::string> stored;
    std::vector<std::string> last_names;  // as the unpacking leaves them
    for (const Member& member : members) {
        if (member.name.empty() || member.name.back() == '/') continue;
        const std::optional<std::string> landed = landed_path(member.name, rule);
        if (!landed || landed->empty()) continue;
        const auto [folder, last] = split_last(*landed);
        if (dos_place(folder) != wanted_folder) continue;
        // `stored` and `last_names` grow together, because the DOS names below are matched back to
        // stored names by index.
        stored.push_back(member.name);
        last_names.push_back(dos::drop_name_padding(last));
    }
    // All file names of the folder are passed in one call, not just the likely match, as the
    // aliases are those of a whole folder.
    const std::vector<std::string> dos_names = dos::folder_dos_names(last_names);
    for (std::size_t i = 0; i < dos_names.size(); ++i) {
        if (dos_names[i] == wanted_last) return stored[i];
    }
    return std::nullopt;
}

bool has_member(const std::vector<Member>& members, std::string_view stored) {
    const std::string wanted = dos::upper_dos(plain(std::string(stored)));
    // The added '/' lets "SUB" match "SUB/A.TXT" and the folder entry "SUB/", but not
    // "SUBWAY.TXT".
    const std::string folder = wanted + "/";
    for (const Member& member : members) {
        const std::string name = dos::upper_dos(plain(member.name));
        if (name == wanted || name.rfind(folder, 0) == 0) return true;
    }
    return false;
}

// The member stored under that name counts too when it is listed, so 1 means it has the place to
// itself; "SUB/a.txt" and "sub/A.TXT" together give 2. A name that lands outside the current
// directory gives 0.
int count_landing_with(const std::vector<Member>& members, std::string_view stored, Landing rule) {
    const std::optional<std::string> landed = landed_path(stored, rule);
    if (!landed) return 0;
    const std::string wanted = dos_place(*landed);
    int count = 0;
    for (const Member& member : members) {
        if (member.name.empty() || member.name.back() == '/') continue;
        const std::optional<std::string> there = landed_path(member.name, rule);
        if (there && dos_place(*there) == wanted) ++count;
    }
    return count;
}

}  // namespace standin
