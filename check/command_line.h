#pragma once
// siever-check's command line.

#include <optional>
#include <string>
#include <vector>

namespace check {

struct CommandLine {
    std::string settings;                    // --settings FILE
    bool json = false;                       // --json
    std::string init;                        // --init DIR
    std::string scan_db;                     // --scan-db PATH (with --init)
    std::string clamd;                       // --clamd SOCKET (with --init)
    bool sbbs = false;                       // --sbbs UPLOAD DESCFILE
    bool edit = false;                       // --edit
    bool help = false;                       // --help
    int jobs = 0;                            // --jobs N (0: one per core)
    std::string report;                      // --report FILE.json | FILE.csv
    std::optional<std::string> description;  // --desc TEXT
    std::string caller;                      // --caller NAME
    std::vector<std::string> operands;
};

// False, with `problem` set, for a command line that is not understood.
bool parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& problem);

extern const char* const usage_text;

}  // namespace check
