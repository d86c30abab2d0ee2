// Identification and admission as pipeline stages of a run, on uploads on a drive.

#include "tester/stages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tester/run_fixture.h"

namespace {

using test_support::RunFixture;
using tester::ArchiveKind;

// Calls identify_upload and check_admission straight on a run context whose job and configuration
// fields are filled in by hand, and reads the outcome back from the same job. Identification gets
// a fresh fixture for each case, since it rewrites fields that are also its input. Admission is
// called three times on one run, so each call has to replace the verdict of the one before.
TEST(IdentifyStage, ConsequencesOfTheKind) {
    struct Case {
        const char* what;
        // A std::string rather than a char pointer, because the TeleDisk content holds a zero
        // byte: with the length 3 given, that byte reaches the file too.
        std::string content;
        bool convert_others;
        ArchiveKind kind;
        ArchiveKind convert_to;
        bool convert_others_after;
    };
    const Case cases[] = {
        {"ZIP keeps its conversion", "PK\x03\x04", false, ArchiveKind::Zip, ArchiveKind::Arj,
         false},
        {"GIF is never converted", "GIF89a", true, ArchiveKind::Gif, ArchiveKind::None, false},
        {"text converted with convert_others", "text", true, ArchiveKind::None, ArchiveKind::Arj,
         true},
        {"text not converted without it", "text", false, ArchiveKind::None, ArchiveKind::None,
         false},
        {"TeleDisk without convert_others", std::string("TD\0", 3), false, ArchiveKind::TeleDisk,
         ArchiveKind::None, false},
        {"empty upload", "", false, ArchiveKind::None, ArchiveKind::None, false},
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.tree.write_file("UP/FILE", c.content);
        f.run->job.upload_path = "C:\\UP\\FILE";
        // Each case starts from Arj, so None afterwards means that the stage cleared the request.
        f.run->job.convert_to = ArchiveKind::Arj;
        f.run->job.convert_others = c.convert_others;
        f.run->config.zip_dir = "C:\\Z\\";
        tester::identify_upload(*f.run);
        EXPECT_EQ(f.run->job.kind, c.kind) << c.what;
        EXPECT_EQ(f.run->job.convert_to, c.convert_to) << c.what;
        EXPECT_EQ(f.run->job.convert_others, c.convert_others_after) << c.what;
        EXPECT_EQ(f.run->job.commands.test,
                  c.kind == ArchiveKind::Zip ? "C:\\Z\\PKUNZIP.EXE -t " : "")
            << c.what;
    }
}

TEST(AdmissionStage, SetsAllowed) {
    RunFixture f;
    f.run->job.kind = ArchiveKind::Zip;
    f.run->config.accept_zip = true;
    tester::check_admission(*f.run);
    EXPECT_TRUE(f.run->job.allowed);
    f.run->config.accept_zip = false;
    tester::check_admission(*f.run);
    EXPECT_FALSE(f.run->job.allowed);
    // accept_zip is still off here, so convert_others alone admits the ZIP.
    f.run->job.convert_others = true;
    tester::check_admission(*f.run);
    EXPECT_TRUE(f.run->job.allowed);
}

}  // namespace
