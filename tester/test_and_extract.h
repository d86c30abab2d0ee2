#pragma once
// The integrity test of an archive upload with its own archiver, and its extraction into the
// work directory.

namespace tester {

struct RunContext;

// The upload as a damaged archive: moved to the holding directory with its notice, the run
// marked failed with the work directory to be emptied.
void hold_damaged_archive(RunContext& run);

// Tests the upload with the `test` command, then unpacks it into the current directory, the
// work directory. An archive that fails its test or cannot be unpacked whole is held as a
// damaged one. Returns whether the archive passed. Does nothing (and passes) for a kind that
// is not an archive.
bool test_and_extract_archive(RunContext& run);

// Pipeline step: test_and_extract_archive, ending the run when the archive failed.
void test_and_extract(RunContext& run);

}  // namespace tester
