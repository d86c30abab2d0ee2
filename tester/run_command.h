#pragma once
// The stages' way to start a child program: the run's command runner, in the current
// directory (the work directory).

#include <string_view>

namespace tester {

struct RunContext;

// 0 for success, above 0 for failure; a run without a command runner cannot start anything,
// which counts as a failure (DOS error 2, file not found).
int run_command(RunContext& run, std::string_view command_line);

}  // namespace tester
