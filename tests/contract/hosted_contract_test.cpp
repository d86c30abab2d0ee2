// The hosted platform's outside contract as a user sees it, on the real binaries: a drive map
// that cannot work, the settings left unset, the final screen on a pipe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::ProgramOptions;
using test_support::ProgramResult;
using test_support::run_program;
using test_support::TempDrive;

// Every program of the system, by host path.
std::vector<std::string> every_program() {
    std::vector<std::string> programs = {SIEVER_BIN_DIR "/siever", SIEVER_BIN_DIR "/sievecfg"};
    for (const char* name : {"COMMAND.COM", "PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE",
                             "SCAN.EXE", "TDCHECK.EXE"}) {
        programs.push_back(std::string(SIEVER_DOS_DIR) + "/" + name);
    }
    return programs;
}

struct SplitRun {
    int exit_code = -1;
    std::string output;  // standard output alone
    std::string errors;  // standard error alone
};

// Runs `program` with standard error kept apart in a file of the tree.
SplitRun run_split(TempDrive& tree, const std::string& program,
                   const std::vector<std::string>& arguments,
                   std::map<std::string, std::string> environment) {
    const std::string errors = tree.root() + "/stderr.txt";
    environment["SIEVER_TEST_ERRORS"] = errors;
    std::vector<std::string> shell_arguments = {
        "-c", "exec \"$0\" \"$@\" 2>\"$SIEVER_TEST_ERRORS\"", program};
    shell_arguments.insert(shell_arguments.end(), arguments.begin(), arguments.end());
    ProgramOptions options;
    options.working_directory = tree.host("");
    const ProgramResult ran = run_program("/bin/sh", shell_arguments, environment, options);
    SplitRun split;
    split.exit_code = ran.exit_code;
    split.output = ran.output;
    std::FILE* file = std::fopen(errors.c_str(), "rb");
    if (file != nullptr) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) split.errors.append(buffer, n);
        std::fclose(file);
    }
    return split;
}

TEST(HostedContract, ADriveMapThatCannotWorkEndsEveryProgramWithCode2First) {
    TempDrive tree;
    tree.write_file("afile", "not a folder");
    const std::vector<std::string> bad_maps = {
        "C=" + tree.root() + "/missing", "C=relative/folder",
        "C=" + tree.root() + "/afile",   "C=" + tree.host("") + ";C=" + tree.host(""),
        "Z=" + tree.root() + "/missing", "garbage",
    };
    // With no command line at all and with one each program would refuse: the map goes first.
    const std::vector<std::vector<std::string>> command_lines = {{}, {"/?"}};
    for (const std::string& program : every_program()) {
        for (const std::string& map : bad_maps) {
            for (const auto& arguments : command_lines) {
                SCOPED_TRACE(program + " with DOS_DRIVES=" + map + " and " +
                             std::to_string(arguments.size()) + " arguments");
                const SplitRun ran = run_split(tree, program, arguments,
                                               {{"DOS_DRIVES", map}, {"DOS_TIMER_SPEED", "100"}});
                EXPECT_EQ(ran.exit_code, 2) << ran.errors;
                EXPECT_NE(ran.errors.find("DOS_DRIVES"), std::string::npos) << ran.errors;
                EXPECT_EQ(ran.output, "");
            }
        }
    }
}

}  // namespace
