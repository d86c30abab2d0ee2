#pragma once
// Runs one of the built programs as a child for an end-to-end test: the given arguments and
// environment only, standard input from /dev/null (or the given bytes, as if typed into a pipe
// that then ends), standard output and error collected, with what the child cost: its wall time
// and its peak memory.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
    int exit_code = -1;  // -1 when it did not end by itself within the time limit
    std::string output;  // standard output and standard error together
    double wall_seconds = 0;
    long max_rss_kb = 0;  // peak resident size of the child and the children it waited for
};

struct ProgramOptions {
    int timeout_seconds = 30;
    std::optional<std::string> input;  // standard input; /dev/null when absent
    std::string working_directory;     // the host directory it starts in; inherited if empty
};

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          int timeout_seconds = 30);

ProgramResult run_program_with_input(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment,
                                     const std::optional<std::string>& input,
                                     int timeout_seconds = 30);

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment,
                          const ProgramOptions& options);

}  // namespace test_support
