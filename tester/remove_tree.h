#pragma once
// Deletes a directory with everything below it.

#include <string_view>

namespace dos {
class DosFiles;
}

namespace tester {

constexpr int remove_tree_max_path = 64;

// Walks the tree depth first from `path`, clearing the attributes of read-only, hidden and
// system files before deleting them, and removes each directory once it is empty. Puts back
// the current drive and directory afterwards. Returns 0 on success, -1 for an empty path or
// one longer than 64 characters, 256 + the DOS error of the call that failed, or the critical
// error code (19, write-protected) when the drive refused a write.
int remove_tree(dos::DosFiles& files, std::string_view path);

}  // namespace tester
