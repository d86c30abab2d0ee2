// SIEVER: the upload tester. Builds the hosted PC from the process, the run's screen and caller
// link, and runs the one upload named on the command line.

#include <memory>

#include "platform/dos/dos_process.h"
#include "platform/machine.h"
#include "tester/link/caller_link.h"
#include "tester/run_context.h"
#include "tester/run_tester.h"
#include "tester/screen/screen_services.h"

int main(int argc, char** argv) {
    std::unique_ptr<pc::Machine> machine = pc::Machine::from_process(argc, argv, "SIEVER.EXE");
    // The port drivers join the run with the caller link; until then no caller is reached.
    caller::InactiveCallerLink link;
    screen::ScreenServices screens(*machine, link);
    tester::RunContext run(*machine);
    run.status = &screens.status;
    run.link = &link;
    tester::run_tester(run, machine->process().command_tail());
}
