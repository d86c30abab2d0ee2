#pragma once
// Pipeline step 9: the GIF and TeleDisk tests of an upload of that kind, or of the files of
// that kind at the top level of an unpacked archive.

namespace tester {

struct RunContext;

// Ends the run when a tested file fails; returns otherwise.
void test_images(RunContext& run);

}  // namespace tester
