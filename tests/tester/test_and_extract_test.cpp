// The integrity test and extraction stage, with the archivers played by the test.

#include "tester/test_and_extract.h"

#include <gtest/gtest.h>

#include <string>

#include "tester/identify.h"
#include "tests/tester/stage_fixture.h"

namespace {

using cfg::ArchiveKind;
using test_support::StageFixture;

// Runs test_and_extract_archive against played archivers and checks three things together: the
// command lines issued, the texts the caller saw, and the files left on the drive. A nonzero exit
// code from either command leads to the same failure path, which moves the upload, corrects its
// description entry and appends a notice. The entry states 12 bytes while the uploads written here
// have 300, so that the correction shows.
const std::string entry = "FILE.ZIP      " + std::string("     12") + "  01-01-94  A file\r\n";
// Puts the notice text under the description: name 14, size 7, date 10 and two blanks make 33
// columns, and 31 blanks plus "| " make 33 as well.
const std::string blanks(31, ' ');

// The order matters: zip_dir has to be set before build_archiver_commands, which puts it in front
// of the program name, and the commands have to exist before the stage runs.
void set_zip_upload(StageFixture& f) {
    f.tree.write_file("UP/FILE.ZIP", std::string(300, 'z'));
    f.tree.write_file("PCB/UPDESC.1", entry);
    f.set_upload("C:\\UP\\FILE.ZIP", ArchiveKind::Zip);
    f.run->config.zip_dir = "Z:\\";
    tester::build_archiver_commands(f.run->job, ArchiveKind::Zip, f.run->config);
    f.enter_work_directory();
}

TEST(TestAndExtract, SoundArchiveIsTestedThenUnpacked) {
    StageFixture f;
    set_zip_upload(f);
    EXPECT_TRUE(tester::test_and_extract_archive(*f.run));
    const std::vector<std::string> expected{"Z:\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP",
                                            "Z:\\PKUNZIP.EXE -o -d C:\\UP\\FILE.ZIP"};
    EXPECT_EQ(f.programs.commands, expected);
    EXPECT_FALSE(f.run->job.failed);
    EXPECT_TRUE(f.tree.exists("UP/FILE.ZIP"));
    for (const char* text : {"Testing archive for integrity", "Archive Integrity Check Successful",
                             "Uncompressing File", "Files Uncompressed Successfully"}) {
        EXPECT_TRUE(f.showed(text)) << text;
    }
}

// A failed test, and an unpacking that cannot finish (the unpacking limit, a member that needs
// a password): what was not unpacked could not be scanned either.
TEST(TestAndExtract, DamagedOrUnpackableArchiveGoesToTheHoldingDirectory) {
    struct Case {
        const char* failing;  // the command that fails
        int name_in_notices;
        std::string notice;
        std::size_t commands_run;
    };
    const std::string two_lines = blanks + "| (FILE.ZIP) has failed integrity testing\r\n" +
                                  blanks + "| and has been moved to the holding directory.";
    const std::string uploader = blanks + "| Uploaded By:John Doe\r\n";
    const Case cases[] = {
        {" -t ", 0, two_lines + "\r\n", 1},  // nothing is unpacked after a failed test
        {" -t ", 1, two_lines + "\r\n" + uploader, 1},
        {" -o -d ", 0, two_lines + "\r\n", 2},
        {" -o -d ", 1, two_lines + "\r\n" + uploader, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + std::to_string(c.name_in_notices));
        StageFixture f;
        set_zip_upload(f);
        f.run->pcb_dat.name_in_notices = static_cast<std::int16_t>(c.name_in_notices);
        // Fails just the command that carries the switch of the case. For " -o -d " the preceding
        // " -t " command still returns 0, which is why two commands are recorded there and one for
        // a failed test.
        f.programs.on_command = [&c](const std::string& line) {
            return line.find(c.failing) != std::string::npos ? 2 : 0;
        };
        EXPECT_FALSE(tester::test_and_extract_archive(*f.run));
        EXPECT_EQ(f.programs.commands.size(), c.commands_run);
        EXPECT_TRUE(f.showed("Failed Integrity Test. Moving File to Holding DIR"));
        EXPECT_FALSE(f.showed("Files Uncompressed Successfully"));
        EXPECT_FALSE(f.tree.exists("UP/FILE.ZIP"));
        EXPECT_EQ(f.tree.read_file("HOLD/FILE.ZIP"), std::string(300, 'z'));
        // The real size of 300 replaces the 12 right-aligned in the same seven columns, so the
        // date and description do not shift.
        const std::string resized =
            "FILE.ZIP      " + std::string("    300") + "  01-01-94  A file\r\n";
        EXPECT_EQ(f.tree.read_file("PCB/UPDESC.1"), resized + c.notice);
        EXPECT_TRUE(f.run->job.failed);
        EXPECT_EQ(f.run->job.erase_work_dir, tester::EraseWorkDir::Erase);
    }
}

// A null runner counts as a failed test, not as a skipped one: an upload that could not be tested
// goes to holding.
TEST(TestAndExtract, WithoutARunnerTheTestFails) {
    StageFixture f;
    set_zip_upload(f);
    f.run->runner = nullptr;
    EXPECT_FALSE(tester::test_and_extract_archive(*f.run));
    EXPECT_TRUE(f.tree.exists("HOLD/FILE.ZIP"));
}

// The content is a GIF in all three rounds, so it is the kind stored in the job that decides. The
// stage returns true, as it does for a sound archive.
TEST(TestAndExtract, OtherKindsAreNeitherTestedNorUnpacked) {
    for (const ArchiveKind kind : {ArchiveKind::None, ArchiveKind::Gif, ArchiveKind::TeleDisk}) {
        StageFixture f;
        f.tree.write_file("UP/FILE.GIF", "GIF89a");
        f.set_upload("C:\\UP\\FILE.GIF", kind);
        f.enter_work_directory();
        EXPECT_TRUE(tester::test_and_extract_archive(*f.run));
        EXPECT_TRUE(f.programs.commands.empty());
        EXPECT_FALSE(f.showed("Testing archive"));
    }
}

}  // namespace
