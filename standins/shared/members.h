#pragma once
// Archive members as the host archivers list them, where each archiver lands them, and the
// member a DOS program means by a DOS name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct Member {
    std::string name;  // as stored, '/' between folders; a folder ends in '/'
    bool is_link = false;
    // A link's target, when the archive's own headers told it (the program's listing shows it
    // for the eye only).
    std::optional<std::string> target = std::nullopt;
    // A FIFO or a device: it holds no bytes, and nothing of it is made.
    bool special = false;
};

// `unzip -Z1`: one name a line.
std::vector<Member> parse_zip_names(const std::string& listing);
// `arj v`: "001) path" lines, each followed by a line whose mode (made on UNIX) tells a folder
// ("d"), and a special file ("u"), of which a link shows "SymLink -> target" or
// "HardLink -> target" on a line of its own.
std::vector<Member> parse_arj_listing(const std::string& listing);
// `lhasa l`: the lines between the two dashed rules; a link shows its mode and "name -> target".
std::vector<Member> parse_lhasa_listing(const std::string& listing);

// How a host archiver turns a stored name into the place it writes the member at, measured:
enum class Landing {
    Unzip,  // drops empty, "." and ".." steps; a last ".." becomes "__"
    Arj,    // drops a leading run of "/", "./" and "../" and hands the rest to the system,
            // which folds every ".." (and so leaves the current directory on "A/../../X")
    Lhasa,  // drops empty and "." steps, and folds ".." steps, never above the top
};

// The part of a stored name that arj hands to the system: past the leading run of "/", "./" and
// "../" it drops.
std::string_view arj_kept_name(std::string_view stored);

// Where a member stored as `stored` lands, relative to the current directory: its steps joined
// by '/', a folder without its last '/', empty when the name lands nowhere; none when it would
// land outside the current directory. A '\' stays a character of its step, as all three write it
// on the host.
std::optional<std::string> landed_path(std::string_view stored, Landing rule);

// A landed path as DOS takes it, for comparing places: '\' parts folders too, and every step is
// upper-cased without the padding DOS drops ("EVIL .COM", "EVIL.COM " and "evil.com" are all
// EVIL.COM). Steps are joined by '\'.
std::string dos_place(std::string_view landed);

// Why the members, landed by `rule`, cannot each land on a place of their own inside the current
// directory, named after the member: one lands where another does (the later would be written
// over the earlier, unscanned), outside the current directory, inside a member that is no folder
// (a link would let it write wherever the link points; a file cannot hold it), or on a path
// longer than `longest_path` bytes, which the scanner would never reach. Empty when each lands on
// its own.
std::string landing_problem(const std::vector<Member>& members, Landing rule,
                            std::size_t longest_path);

// The stored name of the file member that DOS would list as `dos_name` ("FILE_ID.DIZ",
// "SUB\README.TXT") once `rule` landed it: folders compared as DOS takes them, the last name as
// the platform names a folder's files (the name upper-cased, or its alias when it is no DOS
// name) after the unpacking gave it its DOS form.
std::optional<std::string> find_member(const std::vector<Member>& members,
                                       std::string_view dos_name, Landing rule);

// True when a file member `stored` (or anything below a folder of that name) is listed, names
// compared as DOS compares them (lhasa lists names in capitals in lower case).
bool has_member(const std::vector<Member>& members, std::string_view stored);

// How many file members land where the one stored as `stored` does, both landed by `rule`.
int count_landing_with(const std::vector<Member>& members, std::string_view stored, Landing rule);

}  // namespace standin
