// COMMAND.COM's command line parser and its batch files.
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"
#include "standins/command_com/command_parse.h"
#include "standins/command_com/interpreter.h"
#include "tests/support/temp_drive.h"

namespace fuzz {

namespace {

bool has_special(std::string_view word) {
    return word.find_first_of(" \t<>") != std::string_view::npos;
}

}  // namespace

int command_line(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const command_com::ParsedCommand command = command_com::parse_command(line);
    for (const std::string& word : command.words) {
        check(!word.empty() && !has_special(word), "a word holds a blank or a redirection sign");
    }
    check(!has_special(command.input) && !has_special(command.output),
          "a redirection file holds a blank or a redirection sign");
    for (const std::string& folder : command_com::parse_search_path(line)) {
        check(!folder.empty(), "an empty folder in the search path");
    }
    return 0;
}

// The input is a batch file, run by name. It lies on the only drive, D:, which is read-only and
// holds nothing else, so no line can start a program or create a file; output goes to NUL.
int batch_file(const std::uint8_t* data, std::size_t size) {
    static test_support::TempDrive tree;
    static const std::optional<dos::DriveMap> drives = [] {
        std::string problem;
        return dos::DriveMap::parse("D=" + tree.host("", 'D') + ":ro", "", "", problem);
    }();
    check(drives.has_value(), "the batch drive did not map");
    tree.write_file("RUN.BAT", std::string_view(reinterpret_cast<const char*>(data), size), 'D');
    dos::DriveMap map = *drives;
    dos::PosixHostFileSystem host;
    dos::DosFiles files(map, host);
    command_com::Interpreter interpreter(map, files, {}, "D:\\");
    const dos::Result<dos::Handle> sink = files.open("NUL", dos::Access::Write);
    check(sink.ok(), "NUL did not open");
    command_com::Streams streams;
    streams.stdin_fd = -1;
    streams.output = sink.value;
    (void)interpreter.run_line("RUN", streams);
    files.close(sink.value);
    return 0;
}

}  // namespace fuzz
