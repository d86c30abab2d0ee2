/*
 * Runs the upload's own archiver twice, first to test it and then to unpack it, and takes a result
 * above 0 from either run as a damaged archive. The checking function reports pass or fail, the
 * holding function records the failure in the shared job, and the pipeline step ends the run on a
 * fail. That order matters: the job's outcome fields are set before finish_run is called.
 */
#include "tester/test_and_extract.h"

#include "tester/exec/command_runner.h"
#include "tester/finish.h"
#include "tester/holding.h"
#include "tester/notice.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {
constexpr int failure_pause_ticks = 12;
constexpr int extracted_pause_ticks = 18;
}  // namespace

void hold_damaged_archive(RunContext& run) {
    UploadJob& job = run.job;
    show_last_status(run, "Failed Integrity Test. Moving File to Holding DIR", true);
    job.notice = make_notice({"(" + job.upload_name + ") has failed integrity testing",
                              "and has been moved to the holding directory."},
                             run.pcb_dat, run.pcb_sys);
    pause_ticks(run, failure_pause_ticks);
    move_to_holding(run, run.pcb_dat.holding_dir);
    // The job starts with Bell, which leaves the work directory alone. Erase is needed here
    // because a failed unpacking may have left part of the archive's files behind.
    job.erase_work_dir = EraseWorkDir::Erase;
    job.failed = true;
}

bool test_and_extract_archive(RunContext& run) {
    UploadJob& job = run.job;
    if (!cfg::is_archive(job.kind)) return true;
    show_function(run, "Testing archive for integrity");
    // The command prefix ends in one blank, so the path can be appended directly.
    if (run_command(run, job.commands.test + job.upload_path) > 0) {
        hold_damaged_archive(run);
        return false;
    }
    show_last_status(run, "Archive Integrity Check Successful");
    show_function(run, "Uncompressing File");
    // What an unpacking leaves out (past the unpacking limit, a member that cannot be written
    // or needs a password) no scan sees: an archive that cannot be unpacked whole fails.
    if (run_command(run, job.commands.extract + job.upload_path) > 0) {
        hold_damaged_archive(run);
        return false;
    }
    show_last_status(run, "Files Uncompressed Successfully");
    pause_ticks(run, extracted_pause_ticks);
    return true;
}

void test_and_extract(RunContext& run) {
    if (!test_and_extract_archive(run)) finish_run(run, " ");
}

}  // namespace tester
