#pragma once
// Archive members as the host archivers list them, and the member a DOS program means by a
// DOS name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Member {
    std::string name;  // as stored, '/' between folders; a folder ends in '/'
    bool is_link = false;
};

// `unzip -Z1`: one name a line.
std::vector<Member> parse_zip_names(const std::string& listing);
// `arj v`: "001) path" lines.
std::vector<Member> parse_arj_listing(const std::string& listing);
// `lhasa l`: the lines between the two dashed rules; a link shows its mode and "name -> target".
std::vector<Member> parse_lhasa_listing(const std::string& listing);

// The stored name of the file member that DOS would list as `dos_name` ("FILE_ID.DIZ",
// "SUB\README.TXT"): folders compared case-insensitively, the last name as the platform names a
// folder's files (the name upper-cased, or its alias when it is no DOS name).
std::optional<std::string> find_member(const std::vector<Member>& members,
                                       std::string_view dos_name);

// True when a file member `stored` (or anything below a folder of that name) is listed, names
// compared as DOS compares them (lhasa lists names in capitals in lower case).
bool has_member(const std::vector<Member>& members, std::string_view stored);

// How many members bear the name `stored`, compared as DOS compares names.
int count_named(const std::vector<Member>& members, std::string_view stored);

// The first file member that would land where another one does: the same name twice, names
// equal but for case, or names the archiver writes to one place ("./A", "../A", "x//A" beside
// "A" or "x/A"). None when every member lands on its own.
std::optional<std::string> repeated_name(const std::vector<Member>& members);

}  // namespace standin
