#pragma once
// The status-screen updates and pauses of the start-up steps and stages, through the run's
// services. A run built without a status screen (a unit test of one stage) shows nothing.

#include <string_view>

namespace tester {

struct RunContext;

void show_function(RunContext& run, std::string_view text, bool alert = false);
void show_last_status(RunContext& run, std::string_view text, bool alert = false);
void show_line(RunContext& run, std::string_view text);
void show_text(RunContext& run, std::string_view text);
void mirror_text(RunContext& run, std::string_view text);

// Waits for `ticks` changes of the BIOS tick counter.
void pause_ticks(RunContext& run, int ticks);

}  // namespace tester
