/*
 * Fills the run's PCBoard data at start-up. read_pcboard_dat has to come before read_pcboard_sys,
 * which needs the conference file name from it. A local run needs set_local_defaults first,
 * because read_pcboard_sys then skips pcboard.sys and uses the values already set.
 */
#include "tester/pcboard_steps.h"

#include <optional>
#include <string>

#include "common/file_read.h"
#include "platform/dos/dos_environment.h"
#include "platform/machine.h"
#include "tester/finish.h"
#include "tester/link/caller_probe.h"
#include "tester/pcboard_files.h"
#include "tester/run_context.h"
#include "tester/screen/status_screen.h"

namespace tester {

namespace {

void select_colour_set(RunContext& run) {
    // The status screen is optional; without one there is nothing to switch.
    if (run.status) run.status->select_colour_set(run.pcb_sys.colour_terminal);
}

}  // namespace

void set_local_defaults(RunContext& run) {
    run.job.local = true;
    set_local_sys_info(run.pcb_sys);
    select_colour_set(run);
}

void read_pcboard_dat(RunContext& run) {
    const std::optional<std::string> variable = run.machine.environment().get("PCBDAT");
    const std::string path = pcboard_dat_path(variable.value_or(""), run.config.node_dir);
    if (!cfg::file_exists(run.files(), path)) {
        // Has to be set before finish_run, which ends the run.
        run.job.erase_work_dir = EraseWorkDir::Keep;
        finish_run(run, " ");
    }
    read_pcboard_dat_file(run.files(), path, run.pcb_dat);
}

void read_pcboard_sys(RunContext& run) {
    dos::DosFiles& files = run.files();
    if (!run.job.local) {
        const std::string path = run.config.node_dir + "\\pcboard.sys";
        // Without the file, job.local stays false, but no conference is looked up and no link
        // opened.
        if (!cfg::file_exists(files, path)) return;
        std::string bytes;
        read_pcboard_sys_bytes(files, path, bytes);
        const PcbSysOutcome outcome = parse_pcboard_sys(bytes, run.pcb_sys);
        run.job.local = outcome.local;
        select_colour_set(run);
        if (!outcome.caller_valid) return;
    }
    if (!run.pcb_dat.conference_file.empty()) {
        // A "Local" connection can still carry a valid name and a conference number from
        // pcboard.sys; conference 0 is used instead.
        if (run.job.local) run.pcb_sys.conference = 0;
        read_conference_record(files, run.pcb_dat.conference_file, run.pcb_sys.conference,
                               run.pcb_dat);
    }
    if (run.job.local) return;
    open_link_and_probe(run);
}

}  // namespace tester
