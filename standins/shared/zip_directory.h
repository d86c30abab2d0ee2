#pragma once
// A ZIP archive's central directory read straight from the file: its member names, which costs
// a read of the directory instead of a run of unzip, and a walk of the whole file that accounts
// for every byte of it, so that no entry lies where unzip, which reads only what the central
// directory names, never looks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The stored names, in directory order, of the directory that unzip reads: the one the end
// record at the very end of the file describes, taken just before that record (as unzip does
// for an archive with bytes in front, such as a self-extracting one). None when anything does
// not add up exactly, or for what this reader leaves to unzip (ZIP64, archives on several
// disks, names with bytes outside printable ASCII): the caller then asks unzip itself.
std::optional<std::vector<std::string>> read_zip_names(const std::string& path);

struct ZipEntry {
    std::string name;  // as stored
    std::uint16_t flags = 0;
    std::uint16_t method = 0;   // 0 stored, 8 deflated, ...
    std::uint64_t data_at = 0;  // where its packed data begins in the file
    std::uint64_t compressed_bytes = 0;
    std::uint64_t original_bytes = 0;
};

// Every entry of the directory unzip reads (as read_zip_names takes it, ZIP64 read too), with
// where its data lies, found from its local header. None, with `problem` filled, when the
// directory cannot be read or an entry's local header is not where it says.
std::optional<std::vector<ZipEntry>> read_zip_entries(int fd, std::string& problem);

// True when every entry the central directory names has its local header where the directory
// says, under the same name, no two entries share bytes, and no local header stands anywhere
// else: before the first entry (a self-extractor's program is fine, a local header in it is
// not), between entries, behind the last one, in the archive comment or after the end record.
// A reader that walks the local headers one after another would unpack such a hidden entry,
// while unzip never tests or unpacks it, and so no scan would see it. False with `problem`
// filled otherwise, also for a central directory that cannot be read (ZIP64 is read).
bool zip_layout_sound(const std::string& path, std::string& problem);

}  // namespace standin
