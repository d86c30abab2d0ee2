/*
 * Turns the text listings of three archivers into Member records, then answers questions about
 * them by name. The parsers keep names as listed, apart from a cut link target. Slashes, "./"
 * prefixes and case are evened out only on copies made for a comparison, so a lookup that returns
 * a name gives back the listed spelling. The lookups keep nothing between calls and go through the
 * members in listing order, which decides between entries that compare equal.
 */
#include "standins/shared/members.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <unordered_set>

#include "platform/dos/dos_names.h"

namespace standin {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A listing with CR LF line ends would otherwise leave '\r' on the end of every name, and
        // no later comparison would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string slashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

// "./-x" as "-x": jlha keeps the "./" a name beginning with '-' is handed to it with.
std::string plain(std::string name) {
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    return name;
}

// Splits "a/b/c" into "a/b" and "c" ("" and "c" without a folder).
std::pair<std::string, std::string> split_last(const std::string& path) {
    // "/A" splits into "" and "A", just as "A" does, so a leading slash leaves a member in the top
    // folder.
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

std::vector<Member> parse_arj_listing(const std::string& listing) {
    // Three digits is a minimum, so entry 1000 and later still match; lines without a number and
    // ") " are passed over.
    static const std::regex entry("^[0-9]{3,}\\) (.+)$");
    std::vector<Member> members;
    std::smatch match;
    for (const std::string& line : lines_of(listing)) {
        if (std::regex_match(line, match, entry)) members.push_back({match[1].str(), false});
    }
    return members;
}

std::vector<Member> parse_lhasa_listing(const std::string& listing) {
    // Mode, owner, size, ratio, then the stamp ("Dec 22 13:56" or "Nov 14  2023") and the name.
    static const std::regex entry(
        "^(\\S+) .*? ([A-Z][a-z]{2} [ 0-9][0-9] (?: [0-9]{4}|[0-9]{2}:[0-9]{2})) (.*)$");
    std::vector<Member> members;
    int rules = 0;
    std::smatch match;
    for (const std::string& line : lines_of(listing)) {
        if (line.rfind("----------", 0) == 0) {
            ++rules;
            continue;
        }
        // Headings stand before the first rule and totals after the second, so only lines met
        // while the count is 1 are members.
        if (rules != 1) continue;
        Member member;
        member.is_link = !line.empty() && line[0] == 'l';
        // The lazy match stops at the first stamp, so a name that itself contains a date stays
        // whole. A line of another shape is kept entire as the name, so the member is not dropped.
        member.name = std::regex_match(line, match, entry) ? match[3].str() : line;
        if (member.is_link) {
            // Done for links alone: an ordinary file may have " -> " in its name.
            const std::size_t arrow = member.name.find(" -> ");
            if (arrow != std::string::npos) member.name.resize(arrow);
        }
        members.push_back(member);
    }
    return members;
}

std::optional<std::string> find_member(const std::vector<Member>& members,
                                       std::string_view dos_name) {
    std::string given = plain(slashes(dos_name));
    while (!given.empty() && given[0] == '/') given.erase(0, 1);
    const auto [given_folder, given_last] = split_last(given);
    const std::string wanted_folder = dos::upper_dos(given_folder);
    const std::string wanted_last = dos::upper_dos(given_last);

    // These two grow together: index i is one member in both, which lets a match on the DOS name
    // lead back to the stored name.
    std::vector<std::string> stored;
    std::vector<std::string> last_names;
    for (const Member& member : members) {
        const std::string name = plain(slashes(member.name));
        if (name.empty() || name.back() == '/') continue;
        const auto [folder, last] = split_last(name);
        if (dos::upper_dos(folder) != wanted_folder) continue;
        stored.push_back(member.name);
        last_names.push_back(last);
    }
    // The folder's files are named in one call, not one by one, since an alias can depend on its
    // neighbours.
    const std::vector<std::string> dos_names = dos::folder_dos_names(last_names);
    for (std::size_t i = 0; i < dos_names.size(); ++i) {
        if (dos_names[i] == wanted_last) return stored[i];
    }
    return std::nullopt;
}

bool has_member(const std::vector<Member>& members, std::string_view stored) {
    const std::string wanted = dos::upper_dos(plain(std::string(stored)));
    // The added slash keeps "SUB" from matching "SUBWAY/X", while "sub/x" and a bare "sub/" entry
    // do match.
    const std::string folder = wanted + "/";
    for (const Member& member : members) {
        const std::string name = dos::upper_dos(plain(member.name));
        if (name == wanted || name.rfind(folder, 0) == 0) return true;
    }
    return false;
}

int count_named(const std::vector<Member>& members, std::string_view stored) {
    const std::string wanted = dos::upper_dos(plain(std::string(stored)));
    int count = 0;
    for (const Member& member : members) {
        // Whole names only, unlike has_member: "a" and "./A" count as 2 for "A", but "A/B" adds
        // nothing.
        if (dos::upper_dos(plain(member.name)) == wanted) ++count;
    }
    return count;
}

std::optional<std::string> repeated_name(const std::vector<Member>& members) {
    std::unordered_set<std::string> seen;
    for (const Member& member : members) {
        const std::string stored = slashes(member.name);
        if (stored.empty() || stored.back() == '/') continue;  // a folder may be listed again
        // Where the archiver writes it: empty, "." and ".." steps are dropped ("A//B",
        // "./B", "../B" and "A/../B" all land as one of "A/B" or "B").
        std::string landing;
        std::size_t start = 0;
        while (start <= stored.size()) {
            // The last step has no slash after it, so the end is held to the length. "x//A" gives
            // "x", an empty step and "A", landing as "x/A"; start then becomes 5, past the length
            // 4, and the loop ends.
            const std::size_t end = std::min(stored.find('/', start), stored.size());
            const std::string_view step = std::string_view(stored).substr(start, end - start);
            if (!step.empty() && step != "." && step != "..") {
                if (!landing.empty()) landing += '/';
                landing += step;
            }
            start = end + 1;
        }
        // A name made only of dropped steps, such as "..", lands nowhere and cannot clash. The
        // member returned is the later of the pair.
        if (!landing.empty() && !seen.insert(dos::upper_dos(landing)).second) return member.name;
    }
    return std::nullopt;
}

}  // namespace standin
