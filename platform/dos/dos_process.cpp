/*
 * Derives the program's DOS path on drive Z: and its command tail once, at construction, from the
 * machine's settings.
 */
#include "platform/dos/dos_process.h"

#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"

namespace dos {

DosProcess::DosProcess(pc::Machine& machine) : machine_(machine) {
    program_path_ = "Z:\\" + upper_dos(machine.settings().program_name);
    command_tail_ = command_tail_from_arguments(machine.settings().arguments);
}

}  // namespace dos
