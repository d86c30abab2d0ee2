/*
 * Takes one upload from the command tail to the pipeline, filling the shared job and run.config
 * step by step. Each step uses what earlier ones stored: the configuration path comes from the
 * command line, the node directory from the configuration. The early exits have no return after
 * them, because finish_run and end_for_bad_config do not come back. A run without a status screen
 * goes through the same steps and skips the drawing.
 */
#include "tester/run_tester.h"

#include <optional>
#include <string>

#include "common/config_file.h"
#include "common/file_read.h"
#include "platform/bios/speaker.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"
#include "tester/archive_comment.h"
#include "tester/command_line.h"
#include "tester/finish.h"
#include "tester/pcboard_steps.h"
#include "tester/pipeline.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/screen/status_screen.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

constexpr const char* wrong_line_message =
    "             \x1b[0;1;33;44mIncorrect Configuration File Name!  Aborting SIEVER!\x1b[0m\r\n";
constexpr const char* usage_text =
    "\x1b[0;1;33;41mUse: SIEVER SVR.CFG <TESTFILE> <TEST/UPLOAD> "
    "<UPDESC File path/name>\x1b[0m";

struct Tone {
    int hz;
    int ticks;
};
constexpr Tone bad_config_tones[] = {{300, 2}, {200, 2}, {100, 3}, {60, 2}};

// Reaches the local screen only; the status screen's own show_text would also send the text to the
// caller.
void write_local(RunContext& run, std::string_view text) {
    if (run.status) run.status->local().write_local(text);
}

void draw_status_screen(RunContext& run) {
    if (run.status) run.status->draw_status_screen();
}

}  // namespace

void end_for_bad_config(RunContext& run) {
    write_local(run, "\x1b[0m\x1b[12H\x1b[1;33;41m");
    // The text is 36 characters long, so 22 columns to the right centres it: (80 - 36) / 2 = 22.
    write_local(run, "\x1b[22CIncorrect SIEVER configuration file!\r\n");
    write_local(run, "\x1b[0m");
    for (const Tone& tone : bad_config_tones) run.machine.speaker().tone(tone.hz, tone.ticks);
    run.machine.exit(0);
}

void run_tester(RunContext& run, std::string_view command_tail) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();

    const std::optional<std::string> comspec = run.machine.environment().get("COMSPEC");
    // With COMSPEC set to C:\COMMAND.COM this gives "C:\COMMAND.COM /C "; when it is unset, only "
    // /C " remains.
    job.shell_prefix = comspec.value_or("") + " /C ";

    if (!apply_command_line(command_tail, job)) {
        if (run.status) run.status->local().set_cursor(10, 1);
        show_line(run, wrong_line_message);
        // Set before finish_run, since nothing after that call runs.
        job.failed = true;
        finish_run(run, usage_text);
    }
    draw_status_screen(run);

    if (!cfg::file_exists(files, job.upload_path)) {
        job.erase_work_dir = EraseWorkDir::Keep;
        finish_run(run, " ");
    }
    // The upload by its full name: one relative to the current drive or directory ("NOTE.TXT",
    // "C:NOTE.TXT", "\UP\NOTE.TXT") would name another file, or none, once the work directory
    // is current.
    if (const dos::Result<std::string> full = files.canonical_name(job.upload_path); full.ok()) {
        // When the name cannot be resolved, the path stays as it was given.
        job.upload_path = full.value;
    }
    split_upload_path(job);
    if (job.local) set_local_defaults(run);

    // Counted before loading, so a file of the wrong length never reaches run.config.
    if (cfg::count_config_lines(files, job.config_path) != cfg::config_line_count) {
        end_for_bad_config(run);
    }
    run.config = cfg::load_tester_config(files, job.config_path);
    if (run.status) run.status->set_footer_file(run.config.footer_file);
    // Before anything is tested: what a run ended on this node left behind is put right.
    recover_interrupted_changes(run);
    remove_leftover_comment_batch(run);

    read_pcboard_dat(run);
    job.description_path = absolute_description_path(job.description_path, run.config.node_dir);
    job.convert_to = run.config.convert_to;
    job.convert_others = run.config.convert_others;
    if (run.on_configured) run.on_configured(run);

    read_pcboard_sys(run);
    // Must come before the redraw, which picks the frame or the plain banner by this flag.
    if (run.status) run.status->set_ansi_terminal(run.pcb_sys.ansi_terminal);
    draw_status_screen(run);
    // Padding would count in the centring: NOTE.TXT starts in column 12, but padded to 12
    // characters it would start in column 10.
    job.upload_name = std::string(dos::trim_blanks(job.upload_name, dos::blanks_only));
    if (run.status) run.status->show_file_name(job.upload_name);

    run_pipeline(run);
    // The pipeline's last step ends the run; should a stage ever return past it, the upload
    // still gets its result.
    finish_run(run, " ");
}

}  // namespace tester
