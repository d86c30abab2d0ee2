/*
 * Applies two pipeline steps to the run, leaving their results in its job.
 */
#include "tester/stages.h"

#include "tester/identify.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {
constexpr int refusal_notice_ticks = 18;
}

void identify_upload(RunContext& run) {
    // The three arguments select another overload, so this does not recurse.
    identify_upload(run.job, run.config, run.files());
}

void check_admission(RunContext& run) {
    run.job.allowed = upload_admitted(run.job.kind, run.job.convert_others, run.config);
    // A refusal also returns normally; `allowed` carries the outcome.
    if (run.job.allowed) return;
    show_last_status(run, "Archive type not allowed!  Scanning will be performed", true);
    pause_ticks(run, refusal_notice_ticks);
}

}  // namespace tester
