// SIEVER end to end: the real program on a temporary drive tree, from its command line through
// PCBoard's files to its result file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::ProgramResult;
using test_support::TempDrive;

const std::string result_line = " \r\n";
const std::string indent(31, ' ');

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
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
        std::string file = {static_cast<char>(44), static_cast<char>(1)};  // 300 bytes a record
        for (int n = 0; n < 2; ++n) {
            std::string record(300, ' ');
            const std::string number = std::to_string(n);
            record.replace(185, 26, padded("C:\\PCB\\UP" + tag + number + "\\", 26));
            record.replace(241, 26, padded("C:\\PCB\\HOLD" + tag + number + "\\PRIV.LST", 26));
            file += record;
        }
        return file;
    }

    static std::string pcboard_sys(const std::string& connection, const std::string& name,
                                   int conference) {
        std::string r(145, ' ');
        r[11] = 'Y';
        r.replace(13, 5, "38400");
        r.replace(18, 5, padded(connection, 5));
        r.replace(25, 15, padded("JOHN", 15));
        r.replace(84, 25, padded(name, 25));
        r[125] = '0';  // no port: nothing is opened towards a modem
        r[128] = 1;
        r[142] = static_cast<char>(conference);
        r[143] = 0;
        return r;
    }

    ProgramResult run(const std::string& tail) {
        tree.write_file("PCB/SVR.CFG", crlf_lines(config));
        tree.write_file("PCB/pcboard.dat", crlf_lines(pcboard_dat));
        tree.write_file("PCB/CNAMES.@@@", conference_file(""));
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

TEST_F(SieverNode, PlainUploadPasses) {
    tree.write_file("SIEVER/WORK/LEFT.TXT", "from a run that was killed");
    const ProgramResult result = run(upload_line() + " /L");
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
    EXPECT_EQ(tree.read_file("PCB/UPDESC.1"),
              "FILE.TXT      " + padded("      7", 7) + "  01-01-94  Text\r\n" + indent +
                  "| (FILE.TXT) is not an allowed file type.\r\n" + indent +
                  "| It has been moved to the holding directory.\r\n" + indent +
                  "| Uploaded By:The Sysop\r\n");
    EXPECT_NE(result.output.find("Ensure future U/L's are of an acceptable file format"),
              std::string::npos);
}

TEST_F(SieverNode, MissingUploadPassesUntestedWithItsResultInTheRoot) {
    tree.write_file("SIEVER/WORK/KEEP.TXT", "k");
    const ProgramResult result = run("SVR.CFG C:\\UP\\NONE.TXT UPLOAD UPDESC.1 /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCBPASS.TXT"), result_line);
    EXPECT_FALSE(tree.exists("PCB/PCBPASS.TXT"));
    EXPECT_TRUE(tree.exists("SIEVER/WORK/KEEP.TXT"));
}

TEST_F(SieverNode, WrongCommandLineFailsWithTheUsageText) {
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
        tree.write_file("PCBFAIL.TXT", "");
    }
}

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
        EXPECT_EQ(read_host_file(tree.root() + "/tones"), "300 2\n200 2\n100 3\n60 2\n") << c.what;
        ::unlink((tree.root() + "/tones").c_str());
    }
}

TEST_F(SieverNode, MissingConfigurationFile) {
    const ProgramResult result = run("NONE.CFG C:\\UP\\FILE.TXT UPLOAD UPDESC.1");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(tree.exists("PCBPASS.TXT"));
    EXPECT_FALSE(tree.exists("PCBFAIL.TXT"));
    EXPECT_NE(result.output.find("Incorrect SIEVER configuration file!"), std::string::npos);
}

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
        tree.write_file("UP/FILE.TXT", "hello\r\n");
        tree.write_file("PCB/UPDESC.1", description);
        const ProgramResult result = run(upload_line());
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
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
    for (std::size_t i = 0; i < junk.size(); i += 7) junk[i] = static_cast<char>(i % 251);
    tree.write_file("PCB/UPDESC.1", junk);
    const ProgramResult result = run(upload_line() + " /L");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(tree.read_file("PCB/PCBFAIL.TXT"), result_line);
    std::string expected = junk;
    expected.replace(14, 7, "      7");
    expected += indent + "| (FILE.TXT) is not an allowed file type.\r\n" + indent +
                "| It has been moved to the holding directory.\r\n";
    EXPECT_TRUE(tree.read_file("PCB/UPDESC.1") == expected);
}

}  // namespace
