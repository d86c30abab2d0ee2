// The deny list: prohibited files deleted from the work directory or, with the archiver played
// by the test, from the upload archive.

#include "tester/prohibited_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tester/identify.h"
#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// A host file that gets every byte written to the console, removed afterwards.
struct ConsoleLog {
    // mkstemp creates the file and writes the final name into the array, which therefore can't be
    // a string constant. The descriptor is closed at once because just the name is needed.
    ConsoleLog() {
        char name[] = "/tmp/siever-console-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~ConsoleLog() { ::unlink(path.c_str()); }
    // Opens the file anew on each call, so it returns what has been logged up to then. Binary mode
    // keeps the CR LF pairs that the tests compare.
    std::string text() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string path;
};

// An upload FILE.ZIP with three files already unpacked from it in WORK. The log's path goes into
// the machine's environment during construction, so a test declares its ConsoleLog before this
// fixture; the log file is then also removed after the fixture has gone.
struct DenyFixture : StageFixture {
    explicit DenyFixture(const std::string& console_log)
        : StageFixture({{"DOS_CONSOLE_LOG", console_log}}) {
        tree.write_file("UP/FILE.ZIP", "PK");
        set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
        // Set before the archiver commands are built, as the expected command lines begin with
        // this directory.
        run->config.zip_dir = "Z:\\";
        run->config.deny_list_path = "C:\\PCB\\DENY.LST";
        tester::build_archiver_commands(run->job, ArchiveKind::Zip, run->config);
        enter_work_directory();
        for (const char* name : {"DEDEVO.EXE", "README.TXT", "ADS.COM"}) {
            tree.write_file(std::string("WORK/") + name, "x");
        }
    }
};

// Names are turned to upper case and keep trailing blanks. A line end closes a line without
// starting another, so "a.exe" and "B.COM " give two entries, while blank lines count as empty
// entries. The last line needs no line end.
TEST(DenyList, Lines) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(tester::read_deny_lines(""), Lines{});
    EXPECT_EQ(tester::read_deny_lines("a.exe\r\nB.COM \r\n"), (Lines{"A.EXE", "B.COM "}));
    EXPECT_EQ(tester::read_deny_lines("last"), Lines{"LAST"});
    EXPECT_EQ(tester::read_deny_lines("\r\n\r\nX"), (Lines{"", "", "X"}));
}

TEST(DeleteProhibitedFiles, FromTheArchiveWithoutAConversion) {
    ConsoleLog console;
    DenyFixture f(console.path);
    // A trailing blank does not match; lower case does.
    f.tree.write_file("PCB/DENY.LST", "README.TXT \r\ndedevo.exe\r\nNOT.HERE\r\n");
    tester::delete_prohibited_files(*f.run);
    // On a copy in a work folder beside the upload, tested before it takes the upload's place.
    const std::vector<std::string> expected{
        "Z:\\PKZIP.EXE -d C:\\UP\\SVR*.$$$\\FILE.ZIP DEDEVO.EXE",
        "Z:\\PKUNZIP.EXE -t C:\\UP\\SVR*.$$$\\FILE.ZIP"};
    EXPECT_EQ(f.programs.commands_seen(), expected);
    // The extracted copy stays in the work directory.
    EXPECT_TRUE(f.tree.exists("WORK/DEDEVO.EXE"));
    EXPECT_TRUE(f.showed("Deleting prohibited files from archive"));
    EXPECT_TRUE(f.showed("1 prohibited file(s) were deleted!"));
    EXPECT_EQ(console.text().find("Killed"), std::string::npos);
}

TEST(DeleteProhibitedFiles, NameLikeASwitchIsGivenAsAPath) {
    ConsoleLog console;
    DenyFixture f(console.path);
    f.tree.write_file("WORK/-R.EXE", "x");
    f.tree.write_file("PCB/DENY.LST", "-R.EXE\r\n");
    tester::delete_prohibited_files(*f.run);
    const std::vector<std::string> expected{"Z:\\PKZIP.EXE -d C:\\UP\\SVR*.$$$\\FILE.ZIP .\\-R.EXE",
                                            "Z:\\PKUNZIP.EXE -t C:\\UP\\SVR*.$$$\\FILE.ZIP"};
    EXPECT_EQ(f.programs.commands_seen(), expected);
}

TEST(DeleteProhibitedFiles, FailedArchiveDeletionIsNotCounted) {
    ConsoleLog console;
    DenyFixture f(console.path);
    f.tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\n");
    f.programs.on_command = [](const std::string&) { return 12; };
    tester::delete_prohibited_files(*f.run);
    EXPECT_EQ(f.programs.commands.size(), 2u);  // the deletion, and the test of the copy
    EXPECT_TRUE(f.showed("No Unwanted files were found!"));
    EXPECT_FALSE(f.showed("prohibited file(s) were deleted!"));
}

TEST(DeleteProhibitedFiles, FromTheWorkDirectoryBeforeAConversion) {
    ConsoleLog console;
    DenyFixture f(console.path);
    // The upload is a ZIP, so this asks for a real conversion. The new archive is to be made from
    // the work directory, hence the files are deleted there and no archiver command runs.
    f.run->job.convert_to = ArchiveKind::Arj;
    f.tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\nads.com\r\nDEDEVO.EXE\r\n");
    tester::delete_prohibited_files(*f.run);
    EXPECT_TRUE(f.programs.commands.empty());
    EXPECT_FALSE(f.tree.exists("WORK/DEDEVO.EXE"));
    EXPECT_FALSE(f.tree.exists("WORK/ADS.COM"));
    EXPECT_TRUE(f.tree.exists("WORK/README.TXT"));
    // Listed twice: the second deletion fails and is not counted.
    EXPECT_TRUE(f.showed("2 prohibited file(s) were deleted!"));
    // Still members of the upload, should the conversion fail.
    EXPECT_EQ(f.run->job.prohibited_in_upload, (std::vector<std::string>{"DEDEVO.EXE", "ADS.COM"}));
    // The line names Dedevo$ whatever file is deleted, ADS.COM included. The number is the DOS
    // error: 0 for the two deletions that worked, 2 (file not found) for the repeated name.
    EXPECT_EQ(console.text(),
              "Killed Dedevo$ - Error:0 \r\nKilled Dedevo$ - Error:0 \r\n"
              "Killed Dedevo$ - Error:2 \r\n");
    // The console line bypasses the status screen: the caller never sees it.
    EXPECT_FALSE(f.showed("Killed"));
}

TEST(DeleteProhibitedFiles, ConversionToTheSameKindDeletesFromTheArchive) {
    ConsoleLog console;
    DenyFixture f(console.path);
    f.run->job.convert_to = ArchiveKind::Zip;
    f.tree.write_file("PCB/DENY.LST", "DEDEVO.EXE\r\n");
    tester::delete_prohibited_files(*f.run);
    EXPECT_EQ(f.programs.commands.size(), 2u);  // the deletion, and the test of the copy
    EXPECT_TRUE(f.tree.exists("WORK/DEDEVO.EXE"));
}

TEST(DeleteProhibitedFiles, NothingToDelete) {
    struct Case {
        const char* what;
        const char* deny_list;  // null: no such file
    };
    const Case cases[] = {{"missing list", nullptr}, {"empty list", ""}, {"no match", "X.EXE\r\n"}};
    for (const Case& c : cases) {
        ConsoleLog console;
        DenyFixture f(console.path);
        if (c.deny_list) f.tree.write_file("PCB/DENY.LST", c.deny_list);
        tester::delete_prohibited_files(*f.run);
        EXPECT_TRUE(f.programs.commands.empty()) << c.what;
        EXPECT_TRUE(f.showed("No Unwanted files were found!")) << c.what;
        // The heading depends on the list being readable, not on a match: an empty list shows it,
        // a missing one doesn't.
        EXPECT_EQ(f.showed("Deleting prohibited files from archive"), c.deny_list != nullptr)
            << c.what;
    }
}

// EVIL.EXE lies one level down and SUB is a folder. Neither is a file at the top of WORK, so
// neither entry leads to a command.
TEST(DeleteProhibitedFiles, OnlyTopLevelFilesAreLookedAt) {
    ConsoleLog console;
    DenyFixture f(console.path);
    f.tree.write_file("WORK/SUB/EVIL.EXE", "x");
    f.tree.write_file("PCB/DENY.LST", "EVIL.EXE\r\nSUB\r\n");
    tester::delete_prohibited_files(*f.run);
    EXPECT_TRUE(f.programs.commands.empty());
}

}  // namespace
