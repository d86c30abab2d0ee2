/*
 * Turns an ImageFailure into a held upload: the caller builds the notice with image_notice,
 * hold_failed_image records the outcome in run.job, and fail_image then ends the run.
 */
#include "tester/image_failure.h"

#include "tester/finish.h"
#include "tester/holding.h"
#include "tester/notice.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

std::string image_notice(const RunContext& run, std::string_view first, std::string_view second) {
    std::string last = "directory.";
    if (run.pcb_dat.name_in_notices != 0) last += "   Uploaded By:" + run.pcb_sys.caller_name;
    return continuation_line(first) + "\r\n" + continuation_line(second) + "\r\n" +
           continuation_line(last);
}

void hold_failed_image(RunContext& run, const ImageFailure& failure) {
    show_last_status(run, failure.last_status);
    if (failure.pause > 0) pause_ticks(run, failure.pause);
    // The notice must be in the job before the move, because move_to_holding is handed only the
    // run and the directory.
    run.job.notice = failure.notice;
    move_to_holding(run, run.pcb_dat.holding_dir);
    run.job.erase_work_dir = EraseWorkDir::Erase;
    run.job.failed = true;
}

void fail_image(RunContext& run, const ImageFailure& failure) {
    hold_failed_image(run, failure);
    finish_run(run, "");
}

}  // namespace tester
