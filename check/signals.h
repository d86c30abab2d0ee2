#pragma once
// Ctrl-C, a hang-up and SIGTERM ask siever-check to stop: no run is started after them, and the
// runs in progress end as they would (siever runs in a process group of its own, which the
// terminal's signals do not reach).

namespace check {

void watch_stop_signals();
bool stop_requested();
// How many stop signals came (a second Ctrl-C is told that the runs in progress are awaited).
int stop_signal_count();

}  // namespace check
