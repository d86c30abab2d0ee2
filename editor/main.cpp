// SIEVECFG: the configuration editor. Builds the hosted PC from the process and edits the
// configuration file named on the command line.

#include <memory>

#include "editor/editor_driver.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    std::unique_ptr<pc::Machine> machine = pc::Machine::from_process(argc, argv, "SIEVECFG.EXE");
    const int code = editor::run_editor(*machine);
    machine->exit(code);
}
