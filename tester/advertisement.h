#pragma once
// Pipeline step 13, first half: the sysop's advertisement file added to the archive.

namespace tester {

struct RunContext;

// Adds the AD file to the upload archive from the upload's directory; a success counts the
// file into `file_count`. A failure is only reported.
void add_advertisement(RunContext& run);

}  // namespace tester
