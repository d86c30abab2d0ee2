#pragma once
// A PCBoard node laid out on a temporary drive C: for runs of the real `siever`, each piece
// changeable by a test: node directory C:\PCB (configuration SVR.CFG, pcboard.dat, conference
// data CNAMES.@@@, description UPDESC.1), work directory C:\SIEVER\WORK, uploads in C:\UP.
//
// EveryKind: every archive kind accepted, archivers and scanner the stand-ins on drive Z:,
// conference 0 with upload directory C:\PCB\UP0 and holding directory C:\PCB\HOLD0, virus
// holding directory C:\PCB\VIRUS.
// Plain: ZIP and other files accepted, no archiver, no scanner; the upload C:\UP\FILE.TXT with
// its description; conferences 0 and 1 with holding directories C:\PCB\HOLD0 and C:\PCB\HOLD1.

#include <map>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"
#include "tests/support/text_lines.h"

namespace test_support {

enum class NodeLayout { EveryKind, Plain };

class PcbNode {
public:
    explicit PcbNode(NodeLayout layout = NodeLayout::EveryKind);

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
    // SVR.CFG and pcboard.dat, and CNAMES.@@@ unless `conference_data` is empty.
    void write_node_files();

    // "PASS", "FAIL", "BOTH" or "NONE": the result files in the node directory.
    std::string result() const;

    // Conference records 0 and 1 with the upload directories C:\PCB\UP<tag>0\ and ...1\ and the
    // holding directories C:\PCB\HOLD<tag>0 and ...1.
    static std::string two_conferences(const std::string& tag);

    TempDrive tree;
    std::vector<std::string> config;       // the 36 lines, index 0 is line 1
    std::vector<std::string> pcboard_dat;  // 165 lines
    std::string conference_data;           // the bytes of CNAMES.@@@
    std::map<std::string, std::string> environment;
};

}  // namespace test_support
