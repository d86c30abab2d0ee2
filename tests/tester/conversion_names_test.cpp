// The names of a converted upload and the comment command texts.

#include <gtest/gtest.h>

#include <string>

#include "tester/archive_comment.h"
#include "tester/conversion.h"
#include "tester/identify.h"
#include "tests/tester/run_fixture.h"

namespace {

// The new extension replaces everything from the first dot on, and the name is what follows the
// last backslash of the result. D:\UP.NEW\FILE.ZIP is cut at the dot in UP.NEW, so the path
// becomes D:\UP.ARJ and the name UP.ARJ.
TEST(ConvertedNames, BaseCutAtTheFirstDot) {
    struct Case {
        std::string upload_path;
        std::string format;
        std::string path;
        std::string name;
    } const cases[] = {
        {"C:\\PCB\\UP\\GAME.LZH", "ZIP", "C:\\PCB\\UP\\GAME.ZIP", "GAME.ZIP"},
        {"C:\\PCB\\UP\\NOTE.TXT", "ARJ", "C:\\PCB\\UP\\NOTE.ARJ", "NOTE.ARJ"},
        // The first "." of the whole path, also inside a directory name.
        {"D:\\UP.NEW\\FILE.ZIP", "ARJ", "D:\\UP.ARJ", "UP.ARJ"},
        {"C:\\UP\\README", "LZH", "C:\\UP\\README.LZH", "README.LZH"},
        // A "." at position 1 does not cut.
        {".\\FILE", "ZIP", ".\\FILE.ZIP", "FILE.ZIP"},
        {"FILE.ARJ", "ZIP", "FILE.ZIP", "FILE.ZIP"},
    };
    for (const Case& c : cases) {
        const tester::ConvertedNames names = tester::converted_names(c.upload_path, c.format);
        EXPECT_EQ(names.path, c.path) << c.upload_path;
        EXPECT_EQ(names.name, c.name) << c.upload_path;
    }
}

// ZIP gets the comment through input redirection, so its command needs something that understands
// "<" to run it; ARJ names the comment file in its -z switch.
TEST(CommentCommand, ZipAndArjLines) {
    test_support::RunFixture fixture;
    tester::RunContext& run = *fixture.run;
    run.config.zip_dir = "C:\\UTIL\\";
    run.config.arj_dir = "C:\\UTIL\\";
    run.config.comment_file = "C:\\PCB\\CMT.TXT";

    run.job.kind = tester::ArchiveKind::Zip;
    run.job.upload_path = "C:\\PCB\\UP\\FILE.ZIP";
    // Has to come after the directory, kind and path are set and before comment_command, which is
    // given nothing but the run.
    tester::build_archiver_commands(run.job, run.job.kind, run.config);
    EXPECT_EQ(tester::comment_command(run),
              "C:\\UTIL\\PKZIP.EXE  -z -k C:\\PCB\\UP\\FILE.ZIP < C:\\PCB\\CMT.TXT");

    run.job.kind = tester::ArchiveKind::Arj;
    run.job.upload_path = "C:\\PCB\\UP\\FILE.ARJ";
    // Built again because kind and path have changed; the job would otherwise still carry the
    // commands for PKZIP.
    tester::build_archiver_commands(run.job, run.job.kind, run.config);
    EXPECT_EQ(tester::comment_command(run),
              "C:\\UTIL\\ARJ.EXE  c -zC:\\PCB\\CMT.TXT C:\\PCB\\UP\\FILE.ARJ");
}

}  // namespace
