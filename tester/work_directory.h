#pragma once
// The work directory: prepared before the archive is unpacked, emptied when the run ends.

#include <string>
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

// What of the run lies in the work directory, or is it, and would be emptied away with it: the
// upload, its description file, the holding, virus holding or conference upload directory, the
// node directory. The text names the first one for the Last Status line ("The Upload Lies in
// the Work Directory!"); empty when none does. The places are compared as the host files they
// name, so another spelling or another drive of the same folder counts too.
std::string work_directory_conflict(RunContext& run);

// Makes the work directory the current drive and directory, emptied of whatever an earlier
// run left in it, and created when it does not exist. When something the run must keep lies
// in it (work_directory_conflict), or it cannot be made or entered, the run fails before the
// work directory is touched and before anything is unpacked elsewhere: the reason on the Last
// Status line, the upload left where it is, its description without a notice (nothing of it is
// the caller's doing), the work directory left alone, PCBFAIL.TXT.
void prepare_work_directory(RunContext& run);

}  // namespace tester
