/*
 * Passes a command line to the run's runner and returns its result, checking first for a null
 * runner.
 */
#include "tester/run_command.h"

#include "platform/dos/dos_error.h"
#include "tester/exec/command_runner.h"
#include "tester/run_context.h"

namespace tester {

int run_command(RunContext& run, std::string_view command_line) {
    if (!run.runner) return dos::error_code(dos::Error::FileNotFound);
    return run.runner->run_command(command_line);
}

}  // namespace tester
