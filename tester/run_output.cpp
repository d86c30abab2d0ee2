/*
 * Passes status texts to the run's status screen and pauses to the machine's tick counter. The
 * screen functions test the pointer first, so callers need no test of their own; the pause needs
 * only the machine and waits even when nothing is shown.
 */
#include "tester/run_output.h"

#include "platform/bios/ticks.h"
#include "platform/machine.h"
#include "tester/run_context.h"
#include "tester/screen/status_screen.h"

namespace tester {

void show_function(RunContext& run, std::string_view text, bool alert) {
    if (run.status) run.status->show_function(text, alert);
}

void show_last_status(RunContext& run, std::string_view text, bool alert) {
    if (run.status) run.status->show_last_status(text, alert);
}

void show_line(RunContext& run, std::string_view text) {
    if (run.status) run.status->show_line(text);
}

void show_text(RunContext& run, std::string_view text) {
    if (run.status) run.status->show_text(text);
}

void mirror_text(RunContext& run, std::string_view text) {
    if (run.status) run.status->mirror_text(text);
}

void pause_ticks(RunContext& run, int ticks) {
    run.machine.ticks().pause(ticks);
}

}  // namespace tester
