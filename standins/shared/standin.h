#pragma once
// The running stand-in: its DOS name for messages, its drives and settings, and how it runs a
// host program.

#include <memory>
#include <string>
#include <vector>

#include "standins/shared/command_forms.h"
#include "standins/shared/dos_context.h"
#include "standins/shared/host_runner.h"
#include "standins/shared/settings.h"

namespace standin {

// The running stand-in: its DOS name for messages, the drives and the settings.
struct Standin {
    std::string name;  // "PKZIP.EXE"
    DosContext& dos;
    Settings settings;

    // Writes "NAME: text" on standard error, control bytes in caret form; returns 1.
    int fail(const std::string& text) const;
    HostOutcome run(HostCommand command) const;
    // A host program's failure in a message: "unzip: exit code 9".
    int fail_host(const std::string& what, const HostOutcome& outcome) const;
};

// What a stand-in's main does first: the settings, the drives and its command line.
struct StandinStart {
    std::unique_ptr<DosContext> dos;
    Settings settings;
    ParsedCommand command;
    int exit_code = 0;  // when starting failed: 2 for drives or settings, 1 for the command
};

// False, after a message, when the stand-in cannot go on. With no forms every word of the
// command line is an operand, for the stand-in to read itself.
bool start_standin(const char* name, int argc, char** argv, const std::vector<CommandForm>& forms,
                   StandinStart& out);

}  // namespace standin
