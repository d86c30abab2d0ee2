/*
 * Works out the program's DOS path, always in the root of Z: and upper-cased, and its command tail
 * once, from the machine's settings, at construction.
 */
#include "platform/dos/dos_process.h"

#include "platform/dos/dos_environment.h"
#include "platform/machine.h"

namespace dos {

DosProcess::DosProcess(pc::Machine& machine) : machine_(machine) {
    std::string name = machine.settings().program_name;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    program_path_ = "Z:\\" + name;
    command_tail_ = command_tail_from_arguments(machine.settings().arguments);
}

}  // namespace dos
