#pragma once
// Moving a failed or refused upload into a holding directory, with its notice.

#include <string_view>

namespace tester {

struct RunContext;

// Moves the upload into `directory` (unless it lies there already, or there is no holding
// directory, or the move fails: then it stays where it is), refreshes the size field of the
// caller's description and appends the job's notice to it, then empties the notice. Nothing
// happens when the upload does not exist. A file of the upload's name in that directory is
// never replaced: the upload is kept under a free numbered name, which the screen and one more
// line of the notice name.
void move_to_holding(RunContext& run, std::string_view directory);

}  // namespace tester
