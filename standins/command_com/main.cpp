// COMMAND.COM: the command interpreter of the hosted PC. "COMMAND /C line" runs one command
// line and ends with the exit code of the program it ran.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_text.h"
#include "platform/dos/dos_view.h"
#include "platform/platform_settings.h"
#include "standins/command_com/interpreter.h"

extern char** environ;

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The command line after "/C" (any case); false when the tail has none.
bool command_line_of(std::string_view tail, std::string& line) {
    tail = dos::trim_leading_blanks(tail, dos::blanks_only);
    if (tail.size() < 2 || tail[0] != '/' || dos::upper_dos(tail[1]) != 'C') return false;
    tail.remove_prefix(2);
    line = std::string(tail);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A setting the platform cannot honour, or a drive map that cannot work, ends the program
    // before anything else is looked at.
    std::string problem;
    pc::PlatformSettings settings;
    if (!pc::read_platform_settings(pc::process_environment(), settings, problem)) {
        std::fprintf(stderr, "COMMAND.COM: %s\n", problem.c_str());
        return 2;
    }
    std::unique_ptr<dos::DosView> view =
        dos::DosView::of_process(dos::interpreter_place_rules(), problem);
    if (!view) {
        std::fprintf(stderr, "COMMAND.COM: %s\n", problem.c_str());
        return 2;
    }

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string line;
    if (!command_line_of(dos::command_tail_from_arguments(arguments), line)) {
        std::fputs("COMMAND.COM: only \"/C command line\" is supported here\r\n", stderr);
        return 1;
    }

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);

    command_com::Interpreter interpreter(view->drives(), view->files(), std::move(environment),
                                         setting("DOS_PATH"));
    return interpreter.run_line(line, command_com::Streams{});
}
