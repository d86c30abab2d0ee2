/*
 * Ending a run means showing the outcome, treating the work directory, clearing the screen,
 * closing the caller link and leaving a pass or fail file for the node. A pass or a refusal first
 * settles the job's fields and then goes through finish_run, which calls close_run and exits with
 * code 0 in both cases. close_run acts on the job's failed and erase_work_dir, so both must be set
 * before it.
 */
#include "tester/finish.h"

#include <string>

#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "tester/holding.h"
#include "tester/notice.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/screen/status_screen.h"
#include "tester/work_directory.h"

namespace tester {

namespace {

constexpr std::string_view result_line = " \r\n";
constexpr int closing_pause_ticks = 45;
constexpr int refusal_pause_ticks = 18;

void show_result_line(RunContext& run, std::string_view result_text) {
    if (result_text.size() <= 1) return;
    // The text is centred on 80 columns: 20 characters give (80 - 20) / 2 = 30.
    const int column = (80 - static_cast<int>(result_text.size())) / 2;
    if (run.pcb_sys.ansi_terminal) {
        // Without a status screen the alert colour is an empty text, and the line is shown in the
        // colour already in force.
        const std::string alert = run.status ? run.status->alert_colour() : std::string();
        show_line(run, "\x1b[14;" + std::to_string(column) + "C" + alert +
                           std::string(result_text) + "\x1b[0m");
    } else {
        show_line(run, "\r\nResult: " + std::string(result_text));
    }
}

void treat_work_directory(RunContext& run) {
    // Only Erase touches the files; Bell and Keep both leave the work directory's contents in
    // place.
    switch (run.job.erase_work_dir) {
        case EraseWorkDir::Erase:
            show_function(run, "Erasing Work Directory Contents", true);
            empty_work_directory(run.files(), run.config.work_dir);
            break;
        case EraseWorkDir::Bell:
            mirror_text(run, "\a\a");
            break;
        case EraseWorkDir::Keep:
            break;
    }
}

void clear_screen_bottom(RunContext& run) {
    if (!run.pcb_sys.ansi_terminal) {
        show_text(run, "\r\n\r\n");
        return;
    }
    mirror_text(run, "\x1b[0m\x1b[18H\x1b[K");
    // Row 18 is cleared by the line above, and each of these six line feeds clears one more row,
    // down to row 24. The cursor is brought back to row 18 at the end.
    for (int i = 0; i < 6; ++i) mirror_text(run, "\r\n\x1b[K");
    if (run.status) {
        run.status->local().fill_rect(19, 1, 25, 80, 0x07);
        run.status->local().set_cursor(18, 1, true);
    }
    show_text(run, "\x1b[18H\x1b[0m");
}

}  // namespace

void write_result_file(dos::DosFiles& files, std::string_view node_dir, bool failed) {
    const std::string dir(node_dir);
    const dos::Result<dos::Handle> created =
        files.create(dir + (failed ? "\\PCBFAIL.TXT" : "\\PCBPASS.TXT"));
    // If the file cannot be created, the run still goes on to delete the opposite one, so a
    // failure here does not skip that step.
    if (created.ok()) {
        files.write(created.value, result_line.data(), static_cast<int>(result_line.size()));
        files.close(created.value);
    }
    // Only one outcome may stand: a pass file of an earlier run would read as this upload's.
    files.remove(dir + (failed ? "\\PCBPASS.TXT" : "\\PCBFAIL.TXT"));
}

void close_run(RunContext& run, std::string_view result_text) {
    show_result_line(run, result_text);
    // Erasing shows a function text of its own, so it comes before the bottom of the screen is
    // cleared.
    treat_work_directory(run);
    clear_screen_bottom(run);
    pause_ticks(run, closing_pause_ticks);
    // The link is closed only after the last text and the pause, as nothing can be shown to the
    // caller afterwards. A run without an active link skips this.
    if (run.link && run.link->active()) run.link->close_caller_link();
    write_result_file(run.files(), run.config.node_dir, run.job.failed);
}

void finish_run(RunContext& run, std::string_view result_text) {
    close_run(run, result_text);
    run.machine.exit(0);
}

void pass_upload(RunContext& run) {
    show_last_status(run, "Testing of (" + run.job.upload_name + ") is Successful!  Thanks " +
                              run.pcb_sys.first_name);
    run.job.erase_work_dir = EraseWorkDir::Erase;
    finish_run(run, " ");
}

void refuse_upload(RunContext& run) {
    show_function(run, "Moving File to Holding DIR");
    pause_ticks(run, refusal_pause_ticks);
    // The notice is built before the move because move_to_holding appends it to the description
    // and then clears it.
    run.job.notice = make_notice({"(" + run.job.upload_name + ") is not an allowed file type.",
                                  "It has been moved to the holding directory."},
                                 run.pcb_dat, run.pcb_sys);
    move_to_holding(run, run.pcb_dat.holding_dir);
    show_last_status(run, "Ensure future U/L's are of an acceptable file format", true);
    // This must precede finish_run, which picks the name of the result file from it and does not
    // return.
    run.job.failed = true;
    run.job.erase_work_dir = EraseWorkDir::Erase;
    finish_run(run, " ");
}

}  // namespace tester
