#pragma once
// A whole file area at once: every file below a folder, N tests at a time, with a progress bar
// on a terminal, a summary table at the end and, when asked, a report of one row per file.
// A stop signal (Ctrl-C) starts no further test; the tests in progress end as they would, and
// the report names the files that were not tested.

#include <string>
#include <vector>

#include "check/check_upload.h"
#include "check/settings.h"

namespace check {

struct BatchOptions {
    int jobs = 0;        // 0: one per core
    std::string report;  // FILE.json or FILE.csv; empty: none
    bool json = false;   // one JSON object a line on standard output, for every file
};

// A file to test, or a folder whose files cannot be listed (`unread` says why).
struct AreaEntry {
    std::string path;
    std::string unread;
};

// The files below `folder` in a fixed order: regular files, and links and special files, which
// are reported untested; links to folders are not followed. A folder that cannot be read or
// lies too deep stands for what it holds. Left out are the folders siever-check itself uses
// (holding, work, settings) and its temporary files in use.
std::vector<AreaEntry> files_below(const std::string& folder, const Settings& settings);

// Tests them; the exit code is the highest of the files' (exit_code_of): 3 when a failed file
// could not go to holding, else 2 when a file was not tested, else 1 when one failed, else 0.
int check_folder(const Settings& settings, const std::string& folder, const BatchOptions& options);

// The report file's text: a JSON array of the outcomes' objects, or CSV with its header.
std::string report_text(const std::vector<CheckOutcome>& outcomes, bool csv);

}  // namespace check
