#pragma once
// Pipeline step 12: the upload repacked in the sysop's preferred archive format.

#include <string>
#include <string_view>

namespace tester {

struct RunContext;

// The new archive's path and name for `upload_path` and the format text ("ZIP", "ARJ",
// "LZH"): the path is cut at its first "." (one at position 2 or later, even inside a
// directory name) and gets the format as extension.
struct ConvertedNames {
    std::string path;
    std::string name;
};
ConvertedNames converted_names(std::string_view upload_path, std::string_view format);

// Packs the work directory (or, for a file that is no archive, the upload itself) into an
// archive of the target kind, with the upload's date and time to the minute, in a work folder
// of the conference upload directory (unless the description asked to keep it out of it) and
// tests it there; then it takes a name there. When anything fails there, the same is done
// beside the upload. Those folders are shared with other nodes: a file there is never
// replaced, the archive takes a free numbered name instead; the upload's own name it takes in
// the upload's place in one step. The upload keeps its name and bytes until the new archive
// has its name (upload_change.h); when packing, the test or the claim fails, the job goes on
// with the upload as it was.
void convert_upload(RunContext& run);

}  // namespace tester
