#pragma once
// Host folder trees the stand-ins unpack into: walked with openat and O_NOFOLLOW, so a link is
// never followed, whatever an archive put there.

#include <cstdint>
#include <string>

namespace standin {

// Sum of the sizes of the regular files below `folder`, sub-folders included.
std::uint64_t tree_bytes(const std::string& folder);

// Removes `path` and everything below it (a link itself, never its target).
void remove_tree(const std::string& path);

// Makes an unpacked tree harmless: links, special files (FIFOs, devices, sockets) and files that
// have other hard links are removed, every execute bit of a file is cleared, and folders get
// rwxr-xr-x.
void sanitize_tree(const std::string& folder);

// Moves everything below `from` into `to`, the way files unpacked over a DOS folder land: a name
// matches an existing one case-insensitively, a file replaces a writable file, folders merge,
// a read-only file or an entry of another kind stays. What could not move is left in `from`.
void merge_tree(const std::string& from, const std::string& to);

}  // namespace standin
