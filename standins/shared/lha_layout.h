#pragma once
// lhasa takes an archive cut short inside a member header for a shorter sound archive. So a
// test also walks the member headers: every header and its packed data must be there in full,
// up to the end mark (a zero byte where the next header would begin). lhasa stops there: a
// member header behind the mark would be tested and unpacked by nobody, while a reader that
// goes on unpacks it, so none may stand there. lhasa also stops, without a word and with exit
// code 0, at a header whose checksum (levels 0 and 1) or CRC (levels 2 and 3) is wrong: what
// follows it would be unpacked by nobody either.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

// lhasa looks for an archive's first header in a file's first 64 KiB (behind a self-extractor's
// program): it finds one that begins at byte 65543 at the latest.
constexpr std::uint64_t last_archive_start = 65543;
// The bytes of a file that archive_start needs.
constexpr std::uint64_t start_search_bytes = last_archive_start + 7;

// Where lhasa takes the archive in a file to begin, from its first bytes `head`: the first place
// whose method text, two bytes in, is "-lh?-" or "-pm?-" (any fourth character), "-lzs-",
// "-lz4-" or "-lz5-"; whatever stands there is read as the first header. None when lhasa finds
// no archive in the file.
std::optional<std::uint64_t> archive_start(std::string_view head);

struct MemberHeader {
    std::string method;  // the method text, "-lh5-"
    std::string name;    // as stored, folders parted by '/'; empty when the header gives none
    std::uint64_t packed_bytes = 0;
    std::uint64_t original_bytes = 0;
    int level = 0;
    bool slash_in_name = false;  // a name header holds a '/', which parts no folder there
};

struct Walk {
    std::vector<MemberHeader> members;  // every header read whole, in order
    std::uint64_t end = 0;              // just past the end mark, when the walk reached it
    // Why the walk did not end at an end mark with nothing that looks like a member header
    // behind it; empty when it did.
    std::string problem;
};

// Walks the member headers of the archive that begins at `at` in the open file `fd`, each
// header checked as lhasa checks it (its level, its checksum or CRC, its data there in full), up
// to the end mark, and looks behind the mark.
Walk walk_members(int fd, std::uint64_t at);

// True when the archive is complete with nothing that looks like a member header behind its
// end mark, or does not begin with a member header (a self-extracting archive, left to lhasa).
// False with `problem` filled otherwise.
bool layout_complete(const std::string& path, std::string& problem);

}  // namespace lha
