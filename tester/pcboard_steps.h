#pragma once
// The start-up steps that read PCBoard's files into the run.

namespace tester {

struct RunContext;

// A run with "/L": local, colour and ANSI, The Sysop, and the colour set for colour.
void set_local_defaults(RunContext& run);

// Finds and reads pcboard.dat; when there is none, the upload passes untested (finish_run).
void read_pcboard_dat(RunContext& run);

// pcboard.sys (unless the run is local), then the conference record, then, for a caller on
// line, the caller link is opened and the caller's terminal probed for ANSI.
void read_pcboard_sys(RunContext& run);

}  // namespace tester
