// The COMMAND.COM stand-in, run as the real program on a temporary drive tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include <ctime>
#include <regex>

#include "platform/host/child_process_posix.h"
#include "tests/tester/exec/dos_tree.h"

namespace {

using testing::HasSubstr;
using testing_exec::DosTree;

struct Ran {
    int code = -1;
    std::string output;  // standard output and error together
};

class CommandCom : public ::testing::Test {
protected:
    void SetUp() override { DosTree::install_child(tree_.z_path("CHILD.EXE")); }

    // COMMAND.COM with these host arguments, current directory C:\WORK.
    Ran run_arguments(std::vector<std::string> arguments, const std::string& dos_path = "",
                      std::optional<std::string> input = std::nullopt) {
        host::ChildSpec spec;
        spec.program = std::string(SIEVER_DOS_DIR) + "/COMMAND.COM";
        spec.arguments = std::move(arguments);
        spec.working_dir = tree_.c_path("WORK");
        spec.environment = {"DOS_DRIVES=" + tree_.drives_setting(), "DOS_CWD=C:\\WORK"};
        if (!dos_path.empty()) spec.environment.push_back("DOS_PATH=" + dos_path);
        spec.stdin_bytes = std::move(input);
        spec.stdout_stream = host::ChildStream::Capture;
        spec.stderr_stream = host::ChildStream::Capture;
        Ran ran;
        host::ChildHooks hooks;
        hooks.output = [&](std::string_view bytes) { ran.output += bytes; };
        const host::ChildResult result = host::run_child(spec, hooks);
        EXPECT_EQ(result.start, host::ChildStart::Ran);
        ran.code = result.exit_code;
        return ran;
    }
    // "/C" and one command line, as the tester hands it on (one argument per word).
    Ran run(const std::string& line, const std::string& dos_path = "",
            std::optional<std::string> input = std::nullopt) {
        std::vector<std::string> arguments{"/C"};
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (end > at) arguments.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        return run_arguments(arguments, dos_path, std::move(input));
    }

    DosTree tree_;
};

TEST_F(CommandCom, EndsWithTheExitCodeOfTheProgramItRan) {
    for (const int code : {0, 1, 255}) {
        EXPECT_EQ(run("Z:\\CHILD.EXE exit " + std::to_string(code)).code, code);
        EXPECT_EQ(run("CHILD exit " + std::to_string(code)).code, code);
    }
    const Ran printed = run("CHILD print some errors");
    EXPECT_EQ(printed.code, 0);
    EXPECT_EQ(printed.output, "some errors\nerr\n");
}

TEST_F(CommandCom, ShellCharactersReachTheChildAsPlainArguments) {
    const Ran ran =
        run("CHILD args ;rm -rf x $(touch made) `touch made` | & && \"q\" 'q' * ~ $HOME #");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.output,
              "CHILD.EXE\n[;rm]\n[-rf]\n[x]\n[$(touch]\n[made)]\n[`touch]\n[made`]\n[|]\n[&]\n"
              "[&&]\n[\"q\"]\n['q']\n[*]\n[~]\n[$HOME]\n[#]\n");
    EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("WORK/made")));
    // Also when the whole line comes as one argument.
    const Ran one = run_arguments({"/C CHILD args a;touch made|b"});
    EXPECT_EQ(one.output, "CHILD.EXE\n[a;touch]\n[made|b]\n");
    EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("WORK/made")));
}

TEST_F(CommandCom, RedirectsToAndFromDosPaths) {
    EXPECT_EQ(run("CHILD args one > C:\\OUT.TXT").code, 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("OUT.TXT")), "CHILD.EXE\n[one]\n");
    // ">" truncates, ">>" appends; a relative name is below the current directory.
    EXPECT_EQ(run("CHILD args two >C:\\out.txt").code, 0);
    EXPECT_EQ(run("CHILD args three >>\\OUT.TXT").code, 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("OUT.TXT")),
              "CHILD.EXE\n[two]\nCHILD.EXE\n[three]\n");
    EXPECT_EQ(run("CHILD args four >> NEW.TXT").code, 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("WORK/NEW.TXT")), "CHILD.EXE\n[four]\n");

    // "<" hands the file to the child as its standard input; standard error is not redirected.
    DosTree::write_file(tree_.c_path("WORK/IN.TXT"), "comment\r\nline two\r\n");
    const Ran fed = run("CHILD cat < in.txt > C:\\COPY.TXT");
    EXPECT_EQ(fed.code, 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("COPY.TXT")), "comment\r\nline two\r\n");
    const Ran split = run("CHILD print to file > C:\\P.TXT");
    EXPECT_EQ(DosTree::read_file(tree_.c_path("P.TXT")), "to file\n");
    EXPECT_EQ(split.output, "err\n");

    // Without "<" the child reads the interpreter's own standard input.
    EXPECT_EQ(run("CHILD cat", "", std::string("passed on")).output, "passed on");
}

TEST_F(CommandCom, NulSwallowsOutputAndGivesNoInput) {
    const Ran ran = run("CHILD args lost > NUL");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.output, "");
    EXPECT_EQ(run("CHILD cat < NUL", "", std::string("not read")).output, "");
    EXPECT_EQ(run("CHILD args lost >> C:\\NUL").output, "");
    for (const auto& entry : testing_exec::fs::recursive_directory_iterator(tree_.c_path(""))) {
        EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr("NUL")));
    }
}

TEST_F(CommandCom, RedirectionFailuresRunNothing) {
    const Ran missing = run("CHILD args x < C:\\MISSING.TXT");
    EXPECT_GT(missing.code, 0);
    EXPECT_THAT(missing.output, testing::Not(HasSubstr("CHILD.EXE")));
    const Ran no_name = run("CHILD args x >");
    EXPECT_GT(no_name.code, 0);
    EXPECT_THAT(no_name.output, testing::Not(HasSubstr("CHILD.EXE")));
    const Ran read_only = run("CHILD args x > Z:\\OUT.TXT");
    EXPECT_GT(read_only.code, 0);
    EXPECT_THAT(read_only.output, testing::Not(HasSubstr("CHILD.EXE")));
}

TEST_F(CommandCom, RunsABatchFileLineByLine) {
    DosTree::write_file(tree_.c_path("NODE/SVRCMT.BAT"),
                        "CHILD args first >> C:\\LOG.TXT\r\n"
                        "CHILD args second >> C:\\LOG.TXT\r\n");
    const Ran ran = run("C:\\NODE\\SVRCMT.BAT");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("LOG.TXT")),
              "CHILD.EXE\n[first]\nCHILD.EXE\n[second]\n");

    // The code is that of the last program; a failing first line does not stop the batch.
    DosTree::write_file(tree_.c_path("NODE/TWO.BAT"), "@CHILD exit 0\nCHILD exit 3\n");
    EXPECT_EQ(run("C:\\NODE\\TWO.BAT").code, 3);
    DosTree::write_file(tree_.c_path("NODE/BACK.BAT"),
                        "CHILD exit 3\r\nREM done\r\nCHILD exit 0\r\n\x1a");
    EXPECT_EQ(run("c:\\node\\back.bat").code, 0);
}

// Verbs, "REM" and "@" in any case and between blanks and tabs, as a sysop's batch file has them.
TEST_F(CommandCom, BatchLinesInAnyCaseBetweenBlanks) {
    DosTree::write_file(tree_.c_path("NODE/MIXED.BAT"),
                        "\t@ rem\ta remark > C:\\REM.TXT\r\n"
                        "  Rem\r\n"
                        "echo  Hello\tthere \r\n"
                        "ECHO off\r\n"
                        "\tEcho On\r\n"
                        "echo on off\r\n"
                        "eCHo Off.\r\n"
                        "REMARK x\r\n"
                        " \t@ Child exit 4 \t\r\n");
    const Ran ran = run("C:\\NODE\\MIXED.BAT");
    EXPECT_EQ(ran.code, 4);
    EXPECT_EQ(ran.output, "Hello there\r\non off\r\nOff.\r\nBad command or file name - REMARK\r\n");
    EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("REM.TXT")));
    // "/C" in either case.
    EXPECT_EQ(run_arguments({"/c", "echo", "small"}).output, "small\r\n");
}

TEST_F(CommandCom, BareNamesAreLookedForAlongDosPathOnly) {
    // The same names in three folders, and in the current directory.
    DosTree::install_child(tree_.c_path("ONE/TOOL.EXE"));
    DosTree::install_child(tree_.c_path("ONE/TOOL.COM"));
    DosTree::install_child(tree_.c_path("TWO/TOOL.COM"));
    DosTree::install_child(tree_.c_path("TWO/ONLY.EXE"));
    DosTree::write_file(tree_.c_path("TWO/BATCH.BAT"), "Z:\\CHILD.EXE exit 7\r\n");
    DosTree::install_child(tree_.c_path("ONE/BATCH.EXE"));
    const std::string path = "C:\\ONE;;C:\\TWO\\";
    struct Case {
        const char* line;
        const char* ran;  // the file name the child reports
    } const cases[] = {
        {"TOOL args", "TOOL.COM\n"},      // .COM before .EXE within a folder
        {"tool.exe args", "TOOL.EXE\n"},  // an extension given is the only one tried
        {"ONLY args", "ONLY.EXE\n"},      // the second folder
        {"BATCH args", "BATCH.EXE\n"},    // the first folder before .BAT in the second
    };
    for (const Case& c : cases) {
        const Ran ran = run(c.line, path);
        EXPECT_EQ(ran.code, 0) << c.line;
        EXPECT_EQ(ran.output, c.ran) << c.line;
    }
    EXPECT_EQ(run("BATCH", "C:\\TWO").code, 7);
    // Z:\ is the search path when DOS_PATH names none.
    EXPECT_EQ(run("CHILD args").output, "CHILD.EXE\n");
    EXPECT_GT(run("CHILD args", path).code, 0);
}

TEST_F(CommandCom, NeverRunsABareNameFromTheCurrentDirectory) {
    DosTree::install_child(tree_.c_path("WORK/EVIL.EXE"));
    DosTree::install_child(tree_.c_path("WORK/EVIL.COM"));
    DosTree::write_file(tree_.c_path("WORK/EVIL.BAT"), "CHILD args batch ran\r\n");
    for (const char* line : {"EVIL args", "evil.exe args", "EVIL.BAT"}) {
        const Ran ran = run(line);
        EXPECT_EQ(ran.code, 2) << line;
        EXPECT_THAT(ran.output, HasSubstr("Bad command or file name")) << line;
        EXPECT_THAT(ran.output, testing::Not(HasSubstr("EVIL.EXE\n"))) << line;
        EXPECT_THAT(ran.output, testing::Not(HasSubstr("EVIL.COM\n"))) << line;
        EXPECT_THAT(ran.output, testing::Not(HasSubstr("[batch]"))) << line;
    }
    // Named with a path, it is taken as named.
    EXPECT_EQ(run("C:\\WORK\\EVIL.EXE args").output, "EVIL.EXE\n");
    EXPECT_EQ(run(".\\EVIL args").output, "EVIL.COM\n");
}

TEST_F(CommandCom, ReportsWhatItCannotRun) {
    DosTree::write_file(tree_.c_path("WORK/PLAIN.EXE"), "no execute bit\n");
    DosTree::install_child(tree_.c_path("WORK/DATA.ZIP"));
    struct Case {
        const char* line;
        int code;
    } const cases[] = {
        {"MISSING", 2},
        {"C:\\WORK\\MISSING.EXE", 2},
        {"C:\\WORK\\PLAIN.EXE", 5},
        {"C:\\WORK\\DATA.ZIP", 2},  // not a program's extension
        {"Q:\\CHILD.EXE", 2},
    };
    for (const Case& c : cases) {
        const Ran ran = run(c.line);
        EXPECT_EQ(ran.code, c.code) << c.line;
        EXPECT_FALSE(ran.output.empty()) << c.line;
    }
    // Anything but "/C" and a line is refused.
    EXPECT_GT(run_arguments({}).code, 0);
    EXPECT_GT(run_arguments({"CHILD", "exit", "0"}).code, 0);
    // An empty line runs nothing and succeeds.
    EXPECT_EQ(run_arguments({"/C"}).code, 0);
}

// DIR shows a sysop the DOS names of host files: the alias of a long name, which then reaches
// the file; sizes, dates and <DIR> in DOS's columns; hidden entries left out.
TEST_F(CommandCom, DirListsDosNamesAndTheAliasesOfHostNames) {
    DosTree::write_file(tree_.c_path("WORK/README.TXT"), "twelve bytes");
    DosTree::write_file(tree_.c_path("WORK/my long name.zip"), "zip");
    DosTree::write_file(tree_.c_path("WORK/SECRET.DAT"), "hidden");
    ASSERT_EQ(::setxattr(tree_.c_path("WORK/SECRET.DAT").c_str(), "user.DOSATTRIB", "0x22", 4, 0),
              0);
    std::filesystem::create_directories(tree_.c_path("WORK/DOCS"));
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 15;
    noon.tm_min = 4;
    noon.tm_isdst = -1;
    const utimbuf stamp{std::mktime(&noon), std::mktime(&noon)};
    ASSERT_EQ(::utime(tree_.c_path("WORK/README.TXT").c_str(), &stamp), 0);

    const Ran listed = run("DIR");
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_THAT(listed.output, HasSubstr(" Directory of C:\\WORK\r\n"));
    EXPECT_THAT(listed.output, HasSubstr("README   TXT        12 06-15-24  3:04p\r\n"));
    EXPECT_THAT(listed.output, HasSubstr("DOCS         <DIR>     "));
    EXPECT_THAT(listed.output, testing::Not(HasSubstr("SECRET")));
    EXPECT_THAT(listed.output, HasSubstr("        5 file(s)             15 bytes\r\n"));
    std::smatch alias;
    ASSERT_TRUE(std::regex_search(listed.output, alias, std::regex("([0-9A-Z_]{1,6}~[0-9]) ZIP ")))
        << listed.output;

    // The alias reaches the file; a folder lists its own entries; a pattern only its matches.
    const Ran by_alias = run("DIR " + alias[1].str() + ".ZIP");
    EXPECT_EQ(by_alias.code, 0);
    EXPECT_THAT(by_alias.output, HasSubstr("        1 file(s)              3 bytes\r\n"));
    EXPECT_THAT(run("DIR C:\\WORK\\DOCS").output, HasSubstr(" Directory of C:\\WORK\\DOCS\r\n"));
    EXPECT_THAT(run("DIR *.TXT").output, HasSubstr("        1 file(s)             12 bytes\r\n"));

    const Ran none = run("DIR *.ARJ");
    EXPECT_EQ(none.code, 18);
    EXPECT_THAT(none.output, HasSubstr("File not found\r\n"));
    // Redirected like any command.
    EXPECT_EQ(run("DIR > C:\\LIST.TXT").code, 0);
    std::ifstream list(tree_.c_path("LIST.TXT"));
    EXPECT_THAT(std::string(std::istreambuf_iterator<char>(list), {}), HasSubstr("README   TXT"));
}

}  // namespace
