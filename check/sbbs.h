#pragma once
// Synchronet's testable file types: `siever-check --sbbs %f %s` is the command line of a type.
// The board runs it with the upload's path and the path of sbbsfile.des in the node directory,
// which holds the caller's one-line description; exit code 0 passes the upload, any other
// makes the board delete the file at %f, so a failing upload is in holding, whole, by then, and
// so is one that could not be tested. One that cannot go to holding leaves %f for a name beside
// it, with no permission bits.
// Up to version 3.18 the board reads sbbsfile.nam (a new name) and sbbsfile.des (a new
// description) back after a pass; later versions read neither. So the upload keeps its path
// here (no conversion), and the new description's first line goes into sbbsfile.des.

#include <string>

#include "check/settings.h"

namespace check {

// Most characters of a description Synchronet keeps.
constexpr std::size_t synchronet_description_length = 58;

int check_for_synchronet(const Settings& settings, const std::string& upload,
                         const std::string& description_file);

// Nothing could be tested (`problem`: the settings cannot be used): the upload goes to holding
// (`hold_dir`, empty when none is known) all the same, before the board deletes it. The line
// says why and where it is; the exit code is 2.
int refuse_for_synchronet(const std::string& hold_dir, const std::string& upload,
                          const std::string& problem);

}  // namespace check
