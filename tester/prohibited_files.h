#pragma once
// The deny list: files named in a sysop-maintained list are deleted from the upload.

#include <string>
#include <string_view>
#include <vector>

namespace tester {

struct RunContext;

// The lines of the deny list text, each upper-cased and otherwise whole (no trimming); lines
// end in CR LF, and a last line without one counts too.
std::vector<std::string> read_deny_lines(std::string_view text);

// Deletes the files `names` (DOS names of the work directory's top level) from the upload
// archive, all on one copy that then takes the upload's place (upload_change.h); returns how
// many were deleted (0 when the changed copy did not take its place).
int delete_from_upload(RunContext& run, const std::vector<std::string>& names);

// Pipeline step: every top-level file of the work directory that a line of the deny list
// names is deleted, from the work directory alone when the upload is converted to another
// format afterwards, else from the upload archive with the archiver.
void delete_prohibited_files(RunContext& run);

}  // namespace tester
