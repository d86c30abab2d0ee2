// The hosted platform's outside contract as a user sees it, on the real binaries: a drive map
// that cannot work, the settings left unset, the final screen on a pipe.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"
#include "tests/support/siever_node.h"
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

// A setting that the platform cannot honour (a timer that would overflow its tick count and
// hang, memory no driver can report, no room to unpack anything) ends every program at once,
// naming the variable, as a bad drive map does; with a sound drive map beside it and a command
// line the program would otherwise run.
TEST(HostedContract, ASettingThePlatformCannotHonourEndsEveryProgramWithCode2First) {
    TempDrive tree;
    const std::vector<std::pair<std::string, std::string>> bad_settings = {
        {"DOS_TIMER_SPEED", "99999999999999999999"},
        {"DOS_TIMER_SPEED", "4294967296"},
        {"DOS_TICKS", "4294967296"},
        {"DOS_XMS", "65536"},
        {"DOS_EMS", "10"},
        {"DOS_VIDEO", "svga"},
        {"DOS_UNPACK_LIMIT", "0"},
        {"DOS_CHILD_TIMEOUT", "-5"},
        {"DOS_COM2", "tcp:localhost:23,2F8,16"},
    };
    for (const std::string& program : every_program()) {
        for (const auto& [name, value] : bad_settings) {
            SCOPED_TRACE(program + " with " + name + "=" + value);
            std::map<std::string, std::string> environment = {{"DOS_DRIVES", "C=" + tree.host("")},
                                                              {"DOS_TIMER_SPEED", "100"}};
            environment[name] = value;
            const SplitRun ran = run_split(tree, program, {"/?"}, environment);
            EXPECT_EQ(ran.exit_code, 2) << ran.errors;
            EXPECT_NE(ran.errors.find(name + ": " + value), std::string::npos) << ran.errors;
            EXPECT_EQ(ran.output, "");
        }
    }
}

// The upload run that such a timer used to hang: siever ends at once, leaves no result file
// and touches no upload.
TEST(HostedContract, AnAbsurdTimerSpeedEndsSieverBeforeItTests) {
    for (const char* speed : {"99999999999999999999", "4294967296", "0", "-1", "fast"}) {
        SCOPED_TRACE(speed);
        test_support::PcbNode node;
        node.environment["DOS_TIMER_SPEED"] = speed;
        node.tree.write_file("UP/UPLOAD.TXT", "an upload\r\n");
        ProgramOptions options;
        options.timeout_seconds = 20;
        const ProgramResult ran = node.run_upload("UPLOAD.TXT", options);
        EXPECT_EQ(ran.exit_code, 2) << ran.output;
        EXPECT_NE(ran.output.find("DOS_TIMER_SPEED"), std::string::npos) << ran.output;
        EXPECT_EQ(node.result(), "NONE");
        EXPECT_EQ(node.tree.read_file("UP/UPLOAD.TXT"), "an upload\r\n");
    }
}

}  // namespace

// Uploads tested with no DOS_* setting but the timer's: C: is the host's working folder, the
// current directory the folder the program started in, Z: the dos folder beside siever (the
// archivers, the scanner with its own signatures, the command interpreter), the search path
// Z:\, COMSPEC Z:\COMMAND.COM.
TEST(HostedContract, SieverNeedsNoSettingAtAll) {
    struct Case {
        const char* what;
        std::string member;
        const char* result;
    };
    // The EICAR test file, put together at run time so that no scanner flags this source.
    const std::string eicar = std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" +
                              "ANTIVIRUS-TEST-" + "FILE!$H+H*";
    for (const Case& item : {Case{"clean", "read me\r\n", "PASS"}, Case{"virus", eicar, "FAIL"}}) {
        SCOPED_TRACE(item.what);
        test_support::PcbNode node;
        node.tree.write_file("MEMBERS/README.TXT", item.member);
        ProgramOptions in_members;
        in_members.working_directory = node.tree.host("MEMBERS");
        const ProgramResult zipped = run_program(
            "/usr/bin/zip", {"-q", node.tree.host("UP/README.ZIP"), "README.TXT"}, {}, in_members);
        ASSERT_EQ(zipped.exit_code, 0) << zipped.output;

        node.environment = {{"DOS_TIMER_SPEED", "2000"}, {"PATH", "/usr/bin:/bin"}};
        ProgramOptions in_root;
        in_root.working_directory = node.tree.host("");
        const ProgramResult ran =
            node.run("PCB\\SVR.CFG C:\\UP\\README.ZIP UPLOAD UPDESC.1 /L", in_root);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(node.result(), item.result) << ran.output;
        EXPECT_EQ(node.tree.exists("PCB/VIRUS/README.ZIP"), item.result == std::string("FAIL"));
        const bool passed = item.result == std::string("PASS");
        EXPECT_EQ(ran.output.find("Testing of (README.ZIP) is Successful!") != std::string::npos,
                  passed)
            << ran.output;
    }
}

// True when `text` is well-formed UTF-8.
bool is_utf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t follow = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
        } else if (lead >= 0xE0) {
            follow = 2;
        } else if (lead >= 0xC2) {
            follow = 1;
        } else if (lead >= 0x80) {
            return false;
        }
        if (lead > 0xF4 || at + follow >= text.size()) return false;
        for (std::size_t i = 1; i <= follow; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
        }
        at += follow + 1;
    }
    return true;
}

// sievecfg with no setting but the timer's, in a folder of its own: its help comes from
// Z:\SIEVECFG.HLP (the dos folder beside it); the keys come from the pipe, whose end gives
// the final screen as 25 lines of UTF-8 without trailing blanks, and exit code 3.
TEST(HostedContract, SievecfgOnAPipeWithNoSetting) {
    TempDrive tree;
    ProgramOptions options;
    options.working_directory = tree.host("");
    options.input = std::string(" ") + "\x1bOP";  // past the introduction, then F1
    const ProgramResult ran =
        run_program(SIEVER_BIN_DIR "/sievecfg", {}, {{"DOS_TIMER_SPEED", "100"}}, options);
    EXPECT_EQ(ran.exit_code, 3) << ran.output;
    EXPECT_TRUE(is_utf8(ran.output));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < ran.output.size();) {
        const std::size_t end = ran.output.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the last line is ended too";
        lines.push_back(ran.output.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 25u) << ran.output;
    for (const std::string& line : lines) {
        if (!line.empty()) {
            EXPECT_NE(line.back(), ' ') << line;
        }
    }
    // The help text of the first field, in its double-lined box (CP437 BAh is U+2551).
    EXPECT_NE(ran.output.find("\xE2\x95\x91"
                              "BBS NODE DIRECTORY"),
              std::string::npos)
        << ran.output;
    EXPECT_FALSE(tree.exists("SIEVER.CFG"));
}

// What siever's children get, seen by a stand-in archiver of the test's own (a host script on
// C:) through the console log: the tail split at blanks as arguments, the host folder of the
// current DOS directory (the work directory, made current for the archivers), the drive map with
// Z:, the current directories, no serial port settings, standard input from /dev/null and no
// descriptor but 0, 1 and 2. Alike when the tester swaps itself out and when the command
// interpreter starts the archiver.
TEST(HostedContract, WhatSieversChildrenGet) {
    for (const char* swap : {"Y", "N"}) {
        SCOPED_TRACE(std::string("swapping ") + swap);
        test_support::PcbNode node;
        node.tree.write_file("UP/FILE.ZIP", "PK\x03\x04 not really an archive");
        const std::string archiver = node.tree.host("BIN/PKUNZIP.EXE");
        node.tree.write_file("BIN/PKUNZIP.EXE",
                             "#!/bin/sh\n"
                             "echo \"args:$#:$1:$2\"\n"
                             "\"$CONTRACT_CHILD\" cwd\n"
                             "\"$CONTRACT_CHILD\" env DOS_DRIVES DOS_CWD DOS_COM1 DOS_COM2\n"
                             "echo \"input:$(\"$CONTRACT_CHILD\" cat)\"\n"
                             "echo \"fds:$(\"$CONTRACT_CHILD\" fds)\"\n"
                             "exit 1\n");
        ASSERT_EQ(::chmod(archiver.c_str(), 0755), 0);
        node.config[4] = "C:\\BIN\\";
        node.config[17] = swap;
        const std::string log = node.tree.root() + "/console";
        node.environment["DOS_CONSOLE_LOG"] = log;
        node.environment["DOS_COM1"] = "unix:" + node.tree.root() + "/no-such-socket";
        node.environment["DOS_COM2"] = "fd:9";
        node.environment["CONTRACT_CHILD"] = SIEVER_TEST_CHILD;
        // What siever's own standard input holds never reaches the archiver.
        ProgramOptions typed;
        typed.input = "typed at the console\r\n";
        const ProgramResult ran = node.run_upload("FILE.ZIP", typed);
        EXPECT_EQ(node.result(), "FAIL") << ran.output;

        const std::string console = test_support::read_host_file(log);
        const std::string drive_c = "C=" + node.tree.host("");
        EXPECT_NE(console.find("args:2:-t:C:\\UP\\FILE.ZIP\r\n"), std::string::npos) << console;
        EXPECT_NE(console.find("\r\n" + node.tree.host("SIEVER/WORK") + "\r\n"), std::string::npos)
            << console;
        EXPECT_NE(
            console.find("DOS_DRIVES=" + drive_c + ";Z=" + std::string(SIEVER_DOS_DIR) + ":ro\r\n"),
            std::string::npos)
            << console;
        EXPECT_NE(console.find("DOS_CWD=C:\\SIEVER\\WORK;Z:\\\r\n"), std::string::npos) << console;
        EXPECT_NE(console.find("DOS_COM1 unset\r\nDOS_COM2 unset\r\n"), std::string::npos)
            << console;
        EXPECT_NE(console.find("input:\r\n"), std::string::npos) << console;
        EXPECT_NE(console.find("fds:\r\n"), std::string::npos) << console;
    }
}

// The host arguments joined by single blanks are the command tail: siever's line given word by
// word runs as the same line given whole.
TEST(HostedContract, SieversLineWordByWordOrWhole) {
    const std::vector<std::vector<std::string>> lines = {
        {"SVR.CFG C:\\UP\\README.TXT UPLOAD UPDESC.1 /L"},
        {"SVR.CFG", "C:\\UP\\README.TXT", "UPLOAD", "UPDESC.1", "/L"},
        {"  SVR.CFG C:\\UP\\README.TXT", "UPLOAD UPDESC.1", "/L"},
    };
    for (const std::vector<std::string>& arguments : lines) {
        SCOPED_TRACE(arguments.front());
        test_support::PcbNode node;
        node.tree.write_file("UP/README.TXT", "read me\r\n");
        const ProgramResult ran = node.run_arguments(arguments);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(node.result(), "PASS") << ran.output;
        // A pass that tested the upload named (a missing one passes untested).
        EXPECT_NE(ran.output.find("Testing of (README.TXT) is Successful!"), std::string::npos)
            << ran.output;
    }
}
