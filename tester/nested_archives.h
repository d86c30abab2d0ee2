#pragma once
// Archives nested in the upload: each one found at the top level of the work directory is
// unpacked in its place and removed, pass after pass, until none is left.

#include <string_view>

#include "tester/upload_job.h"

namespace tester {

struct RunContext;

// The passes that unpack nested archives end after this many, so that an archive holding
// itself, directly or through others, cannot keep the run going; whatever archives are left
// then stay in the work directory for the virus scan.
constexpr int nested_pass_limit = 10;

// Nor can an upload of countless small nested archives: after this many unpackings in a run,
// the archives still listed stay packed for the virus scan too. Each unpacking costs a pause
// and an archiver run, and its overwrite watch a walk of the whole work directory.
constexpr int nested_archive_limit = 100;

// The archive kind a listed name stands for by its last four characters (".ZIP", ".ARJ",
// ".LZH"); None for any other name.
ArchiveKind nested_archive_kind(std::string_view name);

// The passes, each with a fresh listing; `file_count` ends as the number of files of the last
// listing. A nested archive that does not begin as an archive of its name's kind, or cannot be
// unpacked whole (one that holds no member among them), holds the upload as a damaged archive
// (hold_damaged_archive) and ends the passes: false.
bool unpack_nested_archives(RunContext& run);

// Pipeline step: unpack_nested_archives, ending the run when the upload was held.
void check_nested_archives(RunContext& run);

}  // namespace tester
