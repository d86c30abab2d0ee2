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
// archive of the target kind, with the upload's date and time to the minute, and moves it to
// the conference upload directory unless the description asked to keep it out. The upload is
// never lost: the new archive is packed and tested in a work folder beside it and takes its
// place only when whole (upload_change.h); when anything fails the job goes on with the upload
// as it was.
void convert_upload(RunContext& run);

}  // namespace tester
