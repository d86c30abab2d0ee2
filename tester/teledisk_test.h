#pragma once
// The check of a TeleDisk disk image, left to TDCHECK.

#include <string_view>

namespace tester {

struct RunContext;

// Runs TDCHECK on `path` (the upload's path, or a name in the work directory); returns when
// it passes (result 0), otherwise moves the upload to the holding directory and ends the run.
void test_teledisk(RunContext& run, std::string_view path);

}  // namespace tester
