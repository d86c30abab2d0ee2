// SIEVER: the upload tester. Builds the hosted PC from the process, the run's screen, caller
// link and command runner, and runs the one upload named on the command line.

#include <memory>
#include <optional>
#include <string>

#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_process.h"
#include "platform/machine.h"
#include "tester/exec/command_runner.h"
#include "tester/exec/hosted_loader.h"
#include "tester/exec/hosted_swap.h"
#include "tester/link/link_platform.h"
#include "tester/link/port_caller_link.h"
#include "tester/run_context.h"
#include "tester/run_tester.h"
#include "tester/screen/screen_services.h"

int main(int argc, char** argv) {
    std::unique_ptr<pc::Machine> machine = pc::Machine::from_process(argc, argv, "SIEVER.EXE");
    // A run has its node's work directory to itself: only it and the programs it starts
    // change what it looks at, so its stages share what one of them has read of a folder.
    machine->files().set_sole_user(true);
    tester::PortCallerLink link(tester::link_platform(*machine));
    screen::ScreenServices screens(*machine, link);
    exec::HostedLoader loader(*machine);
    exec::HostedSwap swap(*machine);
    std::optional<exec::CommandRunner> runner;

    tester::RunContext run(*machine);
    run.status = &screens.status;
    run.link = &link;
    run.on_configured = [&](tester::RunContext& configured) {
        exec::RunnerSettings settings;
        settings.swap = configured.config.swap;
        settings.node_dir = configured.config.node_dir;
        settings.comspec = machine->environment().get("COMSPEC").value_or("");
        runner.emplace(settings, loader, screens.runner, swap.platform());
        configured.runner = &*runner;
    };
    tester::run_tester(run, machine->process().command_tail());
}
