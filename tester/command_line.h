#pragma once
// The tester's command line: CONFIG UPLOAD TEST|UPLOAD UPDESC [/L], and the paths made from it.

#include <array>
#include <string>
#include <string_view>

#include "tester/upload_job.h"

namespace tester {

// The tail with leading blanks and tabs removed, upper-cased.
std::string normalise_command_line(std::string_view tail);

// The line ends in "/L": a local run.
bool has_local_switch(std::string_view line);

// The configuration file name must be longer than two characters and followed by a blank.
bool command_line_accepted(std::string_view line);

// The first four tokens. A token runs to the next blank or semicolon; blanks, tabs and NULs at
// the very start of a token belong to it. Missing tokens are empty.
std::array<std::string, 4> split_command_tokens(std::string_view line);

// Start-up steps 5 to 8: sets `local` and, when the line is accepted, the four token fields
// and `test_only`. Returns whether the line was accepted.
bool apply_command_line(std::string_view tail, UploadJob& job);

// Sets `upload_dir` and `upload_name` from the last backslash of `upload_path`.
void split_upload_path(UploadJob& job);

// A description path that is neither drive-qualified ("D:...") nor rooted ("\...") is taken
// relative to the node directory.
std::string absolute_description_path(std::string_view path, std::string_view node_dir);

}  // namespace tester
