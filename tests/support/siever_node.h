#pragma once
// The plain PCBoard node (see pcb_node.h) as a test fixture for running the real SIEVER end to
// end: the tester's configuration, pcboard.dat, the conference file and pcboard.sys, each
// changeable by a test, and the run of the program with a command line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "common/pcboard_layout.h"
#include "tests/support/pcb_node.h"

namespace test_support {

inline const std::string result_line = " \r\n";
inline const std::string indent(31, ' ');

inline std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SieverNode : public ::testing::Test, public PcbNode {
protected:
    SieverNode() : PcbNode(NodeLayout::Plain) {}

    static std::string conference_file(const std::string& tag) { return two_conferences(tag); }

    static std::string pcboard_sys(const std::string& connection, const std::string& name,
                                   int conference, char port = '0', char ansi = 1) {
        return pcb::sys_record({.connection = connection,
                                .first_name = "JOHN",
                                .full_name = name,
                                .port = port,  // '0': no port, nothing is opened towards a modem
                                .ansi = ansi,
                                .conference = conference});
    }

    ProgramResult run(const std::string& tail) { return PcbNode::run(tail); }

    // Writes the configuration and pcboard.dat (and, with `with_conference`, the conference
    // file), then runs the tester with `tail` as its command line.
    ProgramResult run_with_files(const std::string& tail, bool with_conference) {
        if (with_conference) return run(tail);
        const std::string kept = std::exchange(conference_data, "");
        ProgramResult result = run(tail);
        conference_data = kept;
        return result;
    }

    std::string upload_line(const std::string& mode = "UPLOAD") const {
        return "SVR.CFG C:\\UP\\FILE.TXT " + mode + " UPDESC.1";
    }

    const std::string description =
        "FILE.TXT      " + padded("      7", 7) + "  01-01-94  Text\r\n";
};

}  // namespace test_support
