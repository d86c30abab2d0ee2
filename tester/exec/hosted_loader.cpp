#include "tester/exec/hosted_loader.h"

#include "platform/console.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/load_execute.h"
#include "platform/hardware/hardware.h"
#include "platform/machine.h"
#include "tester/exec/child_output.h"

namespace exec {

// A hosted child has no program segment prefix of ours, so the FCBs of the parameter block
// have nothing to be copied into; the tail reaches it as its arguments.
dos::Result<int> HostedLoader::load_and_execute(const ExecBlock& block) {
    dos::ExecRequest request;
    request.program = block.program_path;
    request.tail = block.tail;
    ChildOutput output;
    request.output = [this, &output](std::string_view bytes) {
        machine_.console().write(output.console_text(bytes));
    };
    request.poll = [this] { machine_.poll(); };
    // A serial port's bytes reach the tester's handler while the child runs, as its interrupts
    // would on the PC; without one the poll only refreshes the screen, which the child's
    // output does too.
    request.poll_interval_ms = machine_.hardware().has_serial_ports() ? 2 : 100;
    return dos::load_and_execute(machine_.drives(), machine_.files(),
                                 dos::environment_entries(machine_.environment().variables()),
                                 request);
}

dos::Result<std::string> HostedLoader::canonical_name(std::string_view path) {
    return machine_.files().canonical_name(path);
}

}  // namespace exec
