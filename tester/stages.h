#pragma once
// The pipeline stages of identification and admission, over the run.

namespace tester {

struct RunContext;

// Pipeline step 1: the kind and the archiver commands of the upload.
void identify_upload(RunContext& run);

// Pipeline step 4: sets `allowed`; a refused type is announced and the run goes on.
void check_admission(RunContext& run);

}  // namespace tester
