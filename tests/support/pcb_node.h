#pragma once
// A PCBoard node laid out on a temporary drive C: for runs of the real `siever`: node directory
// C:\PCB (configuration SVR.CFG, pcboard.dat, conference data, description UPDESC.1), work
// directory C:\SIEVER\WORK, conference 0 with its upload directory C:\PCB\UP0 and holding
// directory C:\PCB\HOLD0, virus holding directory C:\PCB\VIRUS, uploads in C:\UP. Every
// archive kind is accepted, archivers and scanner are the stand-ins on drive Z:.

#include <map>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"
#include "tests/support/text_lines.h"

namespace test_support {

class PcbNode {
public:
    PcbNode();

    // Writes the configuration, pcboard.dat and the conference data, then runs `program` with
    // the command line `tail`.
    ProgramResult run(const std::string& tail, const ProgramOptions& options = {},
                      const std::string& program = SIEVER_BIN_DIR "/siever");
    // The same with these host arguments, which the program joins into its command tail.
    ProgramResult run_arguments(const std::vector<std::string>& arguments,
                                const ProgramOptions& options = {},
                                const std::string& program = SIEVER_BIN_DIR "/siever");
    // A local upload run of C:\UP\<name> with the description UPDESC.1.
    ProgramResult run_upload(const std::string& name, const ProgramOptions& options = {});

    // "PASS", "FAIL", "BOTH" or "NONE": the result files in the node directory.
    std::string result() const;

    TempDrive tree;
    std::vector<std::string> config;       // the 36 lines, index 0 is line 1
    std::vector<std::string> pcboard_dat;  // 165 lines
    std::map<std::string, std::string> environment;
};

}  // namespace test_support
