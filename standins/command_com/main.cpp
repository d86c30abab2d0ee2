// COMMAND.COM: the command interpreter of the hosted PC. "COMMAND /C line" runs one command
// line and ends with the exit code of the program it ran.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"
#include "platform/platform_settings.h"
#include "standins/command_com/interpreter.h"

extern char** environ;

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string host_cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Drive Z: defaults to the folder this program lives in.
std::string own_folder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    const std::string path(buffer, std::size_t(n));
    return path.substr(0, path.find_last_of('/'));
}

// The command line after "/C" (any case); false when the tail has none.
bool command_line_of(std::string_view tail, std::string& line) {
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return false;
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
    const std::string cwd = host_cwd();
    std::optional<dos::DriveMap> drives =
        dos::DriveMap::parse(setting("DOS_DRIVES"), cwd, own_folder(), problem);
    if (!drives) {
        std::fprintf(stderr, "COMMAND.COM: DOS_DRIVES: %s\n", problem.c_str());
        return 2;
    }

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string line;
    if (!command_line_of(dos::command_tail_from_arguments(arguments), line)) {
        std::fputs("COMMAND.COM: only \"/C command line\" is supported here\r\n", stderr);
        return 1;
    }
    dos::PosixHostFileSystem host;
    dos::DosFiles files(*drives, host);
    files.start_directories(setting("DOS_CWD"), cwd);

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);

    command_com::Interpreter interpreter(*drives, files, std::move(environment),
                                         setting("DOS_PATH"));
    return interpreter.run_line(line, command_com::Streams{});
}
