// SIEVER end to end: the real program on a temporary drive tree, from its command line through
// PCBoard's files to its result file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/caller_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/siever_node.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::ProgramResult;
using test_support::TempDrive;

using test_support::crlf_lines;
using test_support::indent;
using test_support::padded;
using test_support::read_host_file;
using test_support::result_line;
using test_support::SieverNode;

TEST_F(SieverNode, PlainUploadPasses) {
    // A leftover in the work directory must not survive the run, though the directory itself must.
    tree.write_file("SIEVER/WORK/LEFT.TXT", "from a run that was killed");
    const ProgramResult result = run(upload_line() + " /L");
    // The exit code is 0 for refused uploads as well, so the verdict has to be read from which
    // result file was written.
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), result_line);
    EXPECT_FALSE(tree.exists("PCB/PCBFAIL.TXT"));
    EXPECT_NE(result.output.find("Testing of (FILE.TXT) is Successful!  Thanks Sysop"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(tree.read_file("UP/FILE.TXT"), "hello\r\n");
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"), description);
    EXPECT_TRUE(tree.exists("SIEVER/WORK"));
    EXPECT_FALSE(tree.exists("SIEVER/WORK/LEFT.TXT"));
    EXPECT_FALSE(tree.exists("tones"));
}

// File names, mode and switch are all accepted in lower case.
TEST_F(SieverNode, TestOnlyRunInLowerCase) {
    const ProgramResult result = run("svr.cfg c:\\up\\file.txt test updesc.1 /l");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), result_line);
}

TEST_F(SieverNode, RefusedTypeGoesToTheHoldingDirectory) {
    config[19] = "N";
    pcboard_dat[164] = "1";  // the uploader's name in notices
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
    EXPECT_FALSE(tree.exists("PCB/PCBPASS.TXT"));
    EXPECT_FALSE(tree.exists("UP/FILE.TXT"));
    EXPECT_EQ(tree.read_file("PCB/HOLD0/FILE.TXT"), "hello\r\n");
    // The upload "hello\r\n" has 7 bytes, and that size, right-aligned in 7 columns, fills the
    // size field of the first line. The reasons follow as added lines, each behind the same indent
    // as other continuation lines.
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              "FILE.TXT      " + padded("      7", 7) + "  01-01-94  Text\r\n" + indent +
                  "| (FILE.TXT) is not an allowed file type.\r\n" + indent +
                  "| It has been moved to the holding directory.\r\n" + indent +
                  "| Uploaded By:The Sysop\r\n");
    EXPECT_NE(result.output.find("Ensure future U/L's are of an acceptable file format"),
              std::string::npos);
}

TEST_F(SieverNode, TypeAdmissionByKind) {
    struct Case {
        const char* what;
        std::string mode;
        std::string content;
        int accept_line;  // the kind's own accept setting, set to N (0: none)
        bool refused;
    };
    // The length is given with "TD\0" because a plain C string would end before the zero byte.
    const Case cases[] = {
        // Not an archive: an archive's own integrity test would decide before admission does.
        {"TeleDisk refused", "UPLOAD", std::string("TD\0", 3) + std::string(60, '\0'), 15, true},
        {"TeleDisk accepted", "UPLOAD", std::string("TD\0", 3) + std::string(60, '\0'), 0, false},
        {"GIF refused in a test-only run", "TEST", "GIF89a", 12, true},
        {"text refused in a test-only run", "TEST", "plain", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The configuration outlives each pass of the loop, so the N set for an earlier case has
        // to be turned back to Y first.
        config[5] = config[11] = config[14] = "Y";
        config[19] = "N";
        if (c.accept_line > 0) config[static_cast<std::size_t>(c.accept_line - 1)] = "N";
        tree.write_file("UP/FILE.TXT", c.content);
        ::unlink(tree.host("PCB/PCBPASS.TXT").c_str());
        ::unlink(tree.host("PCB/PCBFAIL.TXT").c_str());
        const ProgramResult result = run(upload_line(c.mode) + " /L");
        EXPECT_EQ(result.exit_code, 0);
        // One result file is expected and the other must be absent. Both are deleted before each
        // run, so neither can come from the case before.
        EXPECT_EQ(tree.exists("PCB/PCBFAIL.TXT"), c.refused);
        EXPECT_EQ(tree.exists("PCB/PCBPASS.TXT"), !c.refused);
        EXPECT_EQ(tree.exists("PCB/HOLD0/FILE.TXT"), c.refused);
        ::unlink(tree.host("PCB/HOLD0/FILE.TXT").c_str());
    }
}

// The missing file is noticed before the work directory is emptied, so KEEP.TXT stays. The result
// file lands in the root of the drive, not in PCB where the other uploads get theirs.
TEST_F(SieverNode, MissingUploadPassesUntestedWithItsResultInTheRoot) {
    tree.write_file("SIEVER/WORK/KEEP.TXT", "k");
    const ProgramResult result = run("SVR.CFG C:\\UP\\NONE.TXT UPLOAD UPDESC.1 /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCBPASS.TXT"), result_line);
    EXPECT_FALSE(tree.exists("PCB/PCBPASS.TXT"));
    EXPECT_TRUE(tree.exists("SIEVER/WORK/KEEP.TXT"));
}

TEST_F(SieverNode, WrongCommandLineFailsWithTheUsageText) {
    // The first tail has a wrong configuration name, the second no blank to split at. Both end
    // with the same message and usage text.
    for (const std::string tail : {"A C:\\UP\\FILE.TXT UPLOAD X", "NOBLANKATALL"}) {
        const ProgramResult result = run(tail);
        EXPECT_EQ(result.exit_code, 0) << tail;
        EXPECT_EQ(tree.read_file("PCBFAIL.TXT"), result_line) << tail;
        EXPECT_NE(result.output.find("Incorrect Configuration File Name!  Aborting SIEVER!"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Use: SIEVER SVR.CFG <TESTFILE> <TEST/UPLOAD> "
                                     "<UPDESC File path/name>"),
                  std::string::npos)
            << result.output;
        // Empties the result file, so the second pass succeeds just if its own run writes the line
        // again.
        tree.write_file("PCBFAIL.TXT", "");
    }
}

// One line fewer and one more than the 36 the program wants. Neither a pass nor a fail is
// reported, in PCB or in the root, and the upload stays where it is.
TEST_F(SieverNode, WrongLineCountEndsWithoutAResultFile) {
    struct Case {
        const char* what;
        int lines;
    };
    for (const Case c : {Case{"35 lines", 35}, Case{"37 lines", 37}}) {
        config.assign(static_cast<std::size_t>(c.lines), "");
        config[0] = "C:\\PCB";
        const ProgramResult result = run(upload_line() + " /L");
        EXPECT_EQ(result.exit_code, 0) << c.what;
        EXPECT_FALSE(tree.exists("PCB/PCBPASS.TXT")) << c.what;
        EXPECT_FALSE(tree.exists("PCB/PCBFAIL.TXT")) << c.what;
        EXPECT_FALSE(tree.exists("PCBPASS.TXT")) << c.what;
        EXPECT_FALSE(tree.exists("PCBFAIL.TXT")) << c.what;
        EXPECT_TRUE(tree.exists("UP/FILE.TXT")) << c.what;
        EXPECT_NE(result.output.find("Incorrect SIEVER configuration file!"), std::string::npos)
            << result.output;
        // The error also plays these tones. The file is deleted after each case, so the second
        // case checks the tones of its own run.
        EXPECT_EQ(read_host_file(tree.root() + "/tones"), "300 2\n200 2\n100 3\n60 2\n") << c.what;
        ::unlink((tree.root() + "/tones").c_str());
    }
}

// A configuration that can't be read gives the same message as one with a wrong line count, and no
// result file either.
TEST_F(SieverNode, MissingConfigurationFile) {
    const ProgramResult result = run("NONE.CFG C:\\UP\\FILE.TXT UPLOAD UPDESC.1");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(tree.exists("PCBPASS.TXT"));
    EXPECT_FALSE(tree.exists("PCBFAIL.TXT"));
    EXPECT_NE(result.output.find("Incorrect SIEVER configuration file!"), std::string::npos);
}

// Unlike a missing upload, this puts the result in PCB, as the configuration has already been
// read. The upload passes without a test: no success message appears and the work directory keeps
// its file.
TEST_F(SieverNode, MissingPcboardDatPassesUntested) {
    tree.write_file("SIEVER/WORK/KEEP.TXT", "k");
    environment["PCBDAT"] = "C:\\PCB\\NONE.DAT";
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), result_line);
    EXPECT_TRUE(tree.exists("SIEVER/WORK/KEEP.TXT"));
    EXPECT_EQ(result.output.find("Successful"), std::string::npos);
}

TEST_F(SieverNode, PcbdatWinsOverTheNodeDirectory) {
    config[19] = "N";
    tree.write_file("OTHER/PCBOARD.DAT", crlf_lines([] {
                        std::vector<std::string> dat(165, "x");
                        dat[30] = "C:\\OTHER\\CONF";
                        dat[164] = "0";
                        return dat;
                    }()));
    tree.write_file("OTHER/CONF.@@@", conference_file("B"));
    tree.make_folder("PCB/HOLDB0");
    environment["PCBDAT"] = "C:\\OTHER\\PCBOARD.DAT";
    run(upload_line() + " /L");
    EXPECT_EQ(tree.read_file("PCB/HOLDB0/FILE.TXT"), "hello\r\n");
    EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
}

// These runs have no /L, so name, connection and conference come from pcboard.sys. Each upload is
// refused, because both the holding directory and the "Uploaded By" line then show what was read:
// JOHN DOE appears as John Doe, and a blank name leaves nothing after the colon.
TEST_F(SieverNode, CallerOnLineFromPcboardSys) {
    struct Case {
        const char* what;
        std::string sys;      // empty: no pcboard.sys
        std::string holding;  // where the refused upload ends up; empty: it stays
        std::string uploader;
    };
    const Case cases[] = {
        {"caller in conference 1", pcboard_sys("38400", "JOHN DOE", 1), "PCB/HOLD1", "John Doe"},
        {"Local connection reads conference 0", pcboard_sys("Local", "JOHN DOE", 1), "PCB/HOLD0",
         "John Doe"},
        {"blank name: local, no conference read", pcboard_sys("38400", "", 1), "", ""},
        {"no pcboard.sys", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config[19] = "N";
        pcboard_dat[164] = "1";
        ::unlink(tree.host("PCB/pcboard.sys").c_str());
        if (!c.sys.empty()) tree.write_file("PCB/pcboard.sys", c.sys);
        // The run before may have moved the upload and has added lines to the description, so both
        // are written anew.
        tree.write_file("UP/FILE.TXT", "hello\r\n");
        tree.write_file("PCB/UPDESC.1", description);
        const ProgramResult result = run(upload_line());
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
        // Without a conference record there is no holding directory. The upload is still refused
        // but stays in place.
        if (c.holding.empty()) {
            EXPECT_EQ(tree.read_file("UP/FILE.TXT"), "hello\r\n");
        } else {
            EXPECT_FALSE(tree.exists("UP/FILE.TXT"));
            EXPECT_EQ(tree.read_file(c.holding + "/FILE.TXT"), "hello\r\n");
            ::unlink(tree.host(c.holding + "/FILE.TXT").c_str());
        }
        EXPECT_NE(tree.read_file("PCB/UPDESC.1").find("| Uploaded By:" + c.uploader + "\r\n"),
                  std::string::npos)
            << tree.read_file("PCB/UPDESC.1");
    }
}

// Damaged files may cost the move to the holding directory but never the verdict: each run must
// end with PCBFAIL.TXT.
TEST_F(SieverNode, BadPcboardFilesStillEndWithAResult) {
    struct Case {
        const char* what;
        std::string sys;
        std::string conference;  // empty: the regular conference file
        int dat_lines;
        std::string holding;  // where the refused upload goes; empty: it stays
    };
    const std::string sys = pcboard_sys("38400", "JOHN DOE", 1);
    // Cut at 100 bytes, pcboard.sys has the name but no conference number, which then counts as 0.
    // Cut at 143, it keeps the low byte of the number, so conference 1 is still found. The size
    // word 2C 01 announces 300 bytes where just 5 follow.
    const Case cases[] = {
        {"empty pcboard.sys", " ", "", 165, ""},
        {"pcboard.sys cut after the name: conference 0", sys.substr(0, 100), "", 165, "PCB/HOLD0"},
        {"pcboard.sys cut inside the conference number", sys.substr(0, 143), "", 165, "PCB/HOLD1"},
        {"record size 0", sys, std::string("\0\0", 2) + std::string(700, 'x'), 165, ""},
        {"record past the end of the file", sys, std::string("\x2c\x01", 2) + "short", 165, ""},
        {"conference past the last record", pcboard_sys("38400", "JOHN DOE", 9), "", 165, ""},
        {"negative conference", pcboard_sys("38400", "JOHN DOE", -1), "", 165, ""},
        {"pcboard.dat of 20 lines: no conference file", sys, "", 20, ""},
        {"empty pcboard.dat", sys, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config[19] = "N";
        pcboard_dat.resize(static_cast<std::size_t>(c.dat_lines), "x");
        if (c.dat_lines > 30) pcboard_dat[30] = "C:\\PCB\\CNAMES";
        // A single blank marks the case with an empty file; it isn't written as a blank.
        tree.write_file("PCB/pcboard.sys", c.sys == " " ? "" : c.sys);
        tree.write_file("UP/FILE.TXT", "hello\r\n");
        // Clears the result of the case before, so the line checked below must come from this run.
        tree.write_file("PCB/PCBFAIL.TXT", "");
        tree.write_file("PCB/CNAMES.@@@",
                        c.conference.empty() ? conference_file("") : c.conference);
        const ProgramResult result = run_with_files(upload_line(), c.conference.empty());
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
        if (c.holding.empty()) {
            EXPECT_EQ(tree.read_file("UP/FILE.TXT"), "hello\r\n");
        } else {
            EXPECT_EQ(tree.read_file(c.holding + "/FILE.TXT"), "hello\r\n");
            ::unlink(tree.host(c.holding + "/FILE.TXT").c_str());
        }
    }
}

TEST_F(SieverNode, ShortWorkDirectorySettingIsNeverEmptied) {
    config[1] = "C:\\WK";
    tree.write_file("WK/LEFT.TXT", "x");
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), result_line);
    EXPECT_TRUE(tree.exists("WK/LEFT.TXT"));
}

TEST_F(SieverNode, DescriptionThatIsOneLongBinaryLine) {
    config[19] = "N";
    std::string junk(200000, '\0');
    // Every seventh byte gets a value from 0 to 250, the rest stay zero. CR and LF values occur
    // among them but never side by side, so the file holds no CR LF pair.
    for (std::size_t i = 0; i < junk.size(); i += 7) junk[i] = static_cast<char>(i % 251);
    tree.write_file("PCB/UPDESC.1", junk);
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
    std::string expected = junk;
    // The size goes into columns 14 to 20 even in junk, as the file name takes the first 14
    // characters of a regular line. The rest of the long line must come through byte for byte,
    // with the added lines right behind it.
    expected.replace(14, 7, "      7");
    expected += indent + "| (FILE.TXT) is not an allowed file type.\r\n" + indent +
                "| It has been moved to the holding directory.\r\n";
    // A plain comparison, so a failure doesn't print two strings of 200,000 bytes.
    EXPECT_TRUE(tree.read_file("PCB/UPDESC.1") == expected);
}

// The program first asks the caller's terminal for its cursor position. An answer brings the full
// screen with cursor movements; silence brings plain status lines. The upload passes in both
// cases.
TEST_F(SieverNode, CallerOnLineSeesTheStatusScreen) {
    struct Case {
        bool answers;
        bool full_frame;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.answers ? "terminal answers the probe" : "terminal without ANSI");
        const std::string socket_path = tree.root() + "/com1";
        // The first serial port is tied to a socket in the temporary tree, and the caller's thread
        // plays the remote end.
        environment["DOS_COM1"] = "unix:" + socket_path;
        // The tester waits 24 ticks for the probe's answer: at a modest timer speed that is
        // long enough in real time for the caller's thread to answer on a loaded machine.
        environment["DOS_TIMER_SPEED"] = "20";
        tree.write_file("PCB/pcboard.sys", pcboard_sys("38400", "JOHN DOE", 0, '1', 0));
        test_support::CallerTerminal caller(
            socket_path, c.answers ? test_support::CallerTerminal::ansi_reply : "");
        const ProgramResult result = run(upload_line());
        const std::string seen = caller.received();
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), result_line);
        // ESC [6n is the ANSI request for the cursor position. Position 0 means that nothing was
        // sent before it.
        EXPECT_EQ(seen.find("\x1b[6n"), 0u) << seen;
        // The caller is thanked by first name, where a local run with /L says Sysop.
        EXPECT_NE(seen.find("Testing of (FILE.TXT) is Successful!  Thanks JOHN"), std::string::npos)
            << seen;
        // Resets the colours, goes to row 18 and clears that line: codes that must reach just a
        // terminal that has answered.
        EXPECT_EQ(seen.find("\x1b[0m\x1b[18H\x1b[K") != std::string::npos, c.full_frame) << seen;
        EXPECT_EQ(seen.find("Last Status: ") != std::string::npos, !c.full_frame) << seen;
    }
}

}  // namespace
