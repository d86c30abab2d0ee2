#pragma once
// A PCBoard node on a temporary drive C: for running the real SIEVER end to end: the tester's
// configuration, pcboard.dat, the conference file and pcboard.sys, each changeable by a test,
// and the run of the program with a command line.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/pcboard_layout.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"
#include "tests/support/text_lines.h"

namespace test_support {

inline const std::string result_line = " \r\n";
inline const std::string indent(31, ' ');

inline std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A PCBoard node on drive C: with everything a run reads, each piece changeable by a test.
class SieverNode : public ::testing::Test {
protected:
    SieverNode() {
        config.assign(36, "");
        config[0] = "C:\\PCB";
        config[1] = "C:\\SIEVER\\WORK";
        config[5] = "Y";   // accept ZIP
        config[19] = "Y";  // accept other files
        config[35] = "A";
        pcboard_dat.assign(165, "x");
        pcboard_dat[30] = "C:\\PCB\\CNAMES";
        pcboard_dat[164] = "0";
        tree.make_folder("SIEVER/WORK");
        tree.make_folder("PCB/HOLD0");
        tree.make_folder("PCB/HOLD1");
        tree.write_file("UP/FILE.TXT", "hello\r\n");
        tree.write_file("PCB/UPDESC.1", description);
        environment["DOS_DRIVES"] = "C=" + tree.host("");
        environment["DOS_CWD"] = "C:\\PCB";
        environment["DOS_TIMER_SPEED"] = "400";
        environment["DOS_SPEAKER_LOG"] = tree.root() + "/tones";
    }

    // Conference records 0 and 1, each with its own upload and holding directory.
    static std::string conference_file(const std::string& tag) {
        return pcb::conference_file(
            {{"C:\\PCB\\UP" + tag + "0\\", "C:\\PCB\\HOLD" + tag + "0\\PRIV.LST"},
             {"C:\\PCB\\UP" + tag + "1\\", "C:\\PCB\\HOLD" + tag + "1\\PRIV.LST"}});
    }

    static std::string pcboard_sys(const std::string& connection, const std::string& name,
                                   int conference, char port = '0', char ansi = 1) {
        return pcb::sys_record({.connection = connection,
                                .first_name = "JOHN",
                                .full_name = name,
                                .port = port,  // '0': no port, nothing is opened towards a modem
                                .ansi = ansi,
                                .conference = conference});
    }

    ProgramResult run(const std::string& tail) { return run_with_files(tail, true); }

    // Writes the configuration and pcboard.dat (and, with `conference`, the regular conference
    // file), then runs the tester with `tail` as its command line.
    ProgramResult run_with_files(const std::string& tail, bool conference) {
        tree.write_file("PCB/SVR.CFG", crlf_lines(config));
        tree.write_file("PCB/pcboard.dat", crlf_lines(pcboard_dat));
        if (conference) tree.write_file("PCB/CNAMES.@@@", conference_file(""));
        return test_support::run_program(SIEVER_BIN_DIR "/siever", {tail}, environment);
    }

    std::string upload_line(const std::string& mode = "UPLOAD") const {
        return "SVR.CFG C:\\UP\\FILE.TXT " + mode + " UPDESC.1";
    }

    TempDrive tree;
    std::vector<std::string> config;
    std::vector<std::string> pcboard_dat;
    std::map<std::string, std::string> environment;
    const std::string description =
        "FILE.TXT      " + padded("      7", 7) + "  01-01-94  Text\r\n";
};

}  // namespace test_support
