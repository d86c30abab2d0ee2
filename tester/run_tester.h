#pragma once
// The run driver: the start-up steps from the command line to the status screen, then the
// pipeline. Every path ends the process.

#include <string_view>

namespace tester {

struct RunContext;

[[noreturn]] void run_tester(RunContext& run, std::string_view command_tail);

// A configuration file without exactly 36 lines: the message on the local screen, four tones,
// and the process ends with no result file.
[[noreturn]] void end_for_bad_config(RunContext& run);

}  // namespace tester
