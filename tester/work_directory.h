#pragma once
// The work directory: prepared before the archive is unpacked, emptied when the run ends.

#include <string_view>

namespace dos {
class DosFiles;
}

namespace tester {

struct RunContext;

// A work directory setting of this many characters or fewer is never emptied.
constexpr int shortest_erasable_work_dir = 6;

// Makes the work directory's drive and then the directory current; when that works, and the
// setting is longer than 5 characters, and anything lies at its top level (files, or folders
// alone: an upload that unpacked only folders would otherwise stay for the next run), removes
// the whole tree and creates the directory again, empty. Returns whether the directory could
// be made current.
bool empty_work_directory(dos::DosFiles& files, std::string_view work_dir);

// Makes the work directory the current drive and directory, emptied of whatever an earlier
// run left in it, and created when it does not exist. When it cannot be made or entered, the
// run fails before anything is unpacked elsewhere: the reason on the Last Status line, the
// upload left where it is, its description without a notice (nothing of it is the caller's
// doing), PCBFAIL.TXT.
void prepare_work_directory(RunContext& run);

}  // namespace tester
