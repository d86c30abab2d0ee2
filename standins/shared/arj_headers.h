#pragma once
// The members of an ARJ archive read from its own headers, which tell what arj's listing does
// not say for certain: which members are folders, which are UNIX special files, and the target
// of each link; and how each member is packed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standins/shared/members.h"

namespace standin {

// arj looks for an archive's main header in a file's first 16 MiB (behind a self-extractor's
// program): it finds one that begins at byte 16,777,215 at the latest.
constexpr std::uint64_t arj_main_header_search_bytes = (std::uint64_t(16) << 20) + 1;

struct ArjEntry {
    std::string name;  // as stored
    std::uint8_t flags = 0;
    std::uint8_t method = 0;  // 0 stored, 1 to 4 packed
    std::uint8_t file_type = 0;
    std::uint64_t data_at = 0;  // where its packed data begins
    std::uint64_t compressed_bytes = 0;
    std::uint64_t original_bytes = 0;
    std::vector<std::string> extended;  // the extended headers' data
};

struct ArjArchive {
    std::uint64_t main_at = 0;  // where the main header begins
    std::string main;           // its basic header
    std::vector<ArjEntry> entries;
    std::uint64_t end = 0;  // just past the end mark, when the walk reached it
    // Why the walk stopped before the end mark (a header that fails its CRC, is cut short or
    // larger than arj allows, data past the end); empty when it reached the mark.
    std::string problem;
};

// The archive in the open file `fd`, its main header looked for as arj does, at the first place
// where one reads whole (so a self-extracting archive is read too), and its headers walked one
// after another as arj reads them. None when no main header is there.
std::optional<ArjArchive> read_arj_archive(int fd);

// Every member in the order arj numbers them: a folder's name ends in '/', a link carries its
// target. None when anything does not add up (a header that fails its CRC, is cut short or
// larger than arj allows, data past the end), and for what this reader leaves to arj alone:
// archives on several volumes, with chapters, with labels, or a special file that holds data.
std::optional<std::vector<Member>> read_arj_members(const std::string& path);

}  // namespace standin
