#include "standins/shared/standin.h"

#include <cstdio>

#include "platform/visible_text.h"

namespace standin {

namespace {

// Messages name files from an archive or its listing: their control bytes are shown, never
// sent to the screen as they are.
void write_message(const std::string& name, const std::string& text) {
    // The line end is added after the conversion, which would otherwise show it as a control byte.
    const std::string line = pc::visible_text(name + ": " + text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int Standin::fail(const std::string& text) const {
    write_message(name, text);
    return 1;
}

HostOutcome Standin::run(HostCommand command) const {
    // The configured timeout replaces whatever the caller put in the command; a working folder the
    // caller chose is kept.
    command.timeout_s = settings.child_timeout_s;
    if (command.working_dir.empty()) command.working_dir = dos.current_folder();
    return run_host_command(command);
}

int Standin::fail_host(const std::string& what, const HostOutcome& outcome) const {
    fail(what + ": " + describe_outcome(outcome));
    // Exit codes 1 to 127 are passed on, so 9 stays 9. An exit code of 0 or 130, or an end without
    // an exit, becomes 1.
    if (outcome.end == HostEnd::Exited && outcome.exit_code > 0 && outcome.exit_code < 128) {
        return outcome.exit_code;
    }
    return 1;
}

bool start_standin(const char* name, int argc, char** argv, const std::vector<CommandForm>& forms,
                   StandinStart& out) {
    std::string problem;
    if (read_settings(out.settings, problem)) out.dos = DosContext::open(problem);
    if (!out.dos) {
        write_message(name, problem);
        out.exit_code = 2;
        return false;
    }
    if (forms.empty()) {
        out.command.operands = command_words(argc, argv);
    } else if (!parse_command(command_words(argc, argv), forms, out.command, problem)) {
        write_message(name, problem);
        out.exit_code = 1;
        return false;
    }
    return true;
}

}  // namespace standin
