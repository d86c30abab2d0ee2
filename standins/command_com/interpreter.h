#pragma once
// The command interpreter: runs one command line or, for a .BAT file, its lines in order.
// A program named with a path is taken as named; a bare name is looked for along DOS_PATH
// only (never in the current directory), as .COM, .EXE and .BAT. The interpreter's own "<",
// ">" and ">>" redirect; nothing in a name or argument can start or redirect anything else.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_files.h"

namespace dos {
class DriveMap;
}

namespace command_com {

// Where a command's standard streams come from and go to.
struct Streams {
    int stdin_fd = 0;                  // host descriptor of standard input
    std::optional<std::string> input;  // the bytes of a "<" file, when one was named
    dos::Handle output = -1;           // a ">" file; -1: the interpreter's own output
};

class Interpreter {
public:
    Interpreter(dos::DriveMap& drives, dos::DosFiles& files, std::vector<std::string> environment,
                std::string_view search_path);

    // Runs one line; the result is the exit code of the program it ran (the last one of a
    // batch file), or above 0 when it could not run it.
    int run_line(std::string_view line, const Streams& streams);

private:
    struct Outcome {
        int code = 0;
        bool chained = false;  // the line handed control to a batch file
    };

    Outcome run_line_at(std::string_view line, const Streams& streams, int depth);
    Outcome run_program(const std::vector<std::string>& words, const Streams& streams, int depth);
    int run_batch(const std::string& path, const Streams& streams, int depth);
    int start_program(const std::string& path, const std::vector<std::string>& words,
                      const Streams& streams);
    dos::Result<std::string> read_file(const std::string& path);
    dos::Result<std::string> find_program(const std::string& name) const;
    bool is_file(const std::string& path) const;
    void write_output(const Streams& streams, std::string_view text);

    dos::DriveMap& drives_;
    dos::DosFiles& files_;
    std::vector<std::string> environment_;
    std::vector<std::string> search_path_;
};

// The folders of a DOS_PATH setting ("Z:\;C:\UTIL"); unset or empty gives Z:\.
std::vector<std::string> parse_search_path(std::string_view setting);

}  // namespace command_com
