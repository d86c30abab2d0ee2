// The end of a run without the process end: result files, the work directory, and what a
// test-only run of the pipeline leaves alone.

#include "tester/finish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/archive_kind.h"
#include "platform/dos/dos_text.h"
#include "tester/pipeline.h"
#include "tests/tester/run_fixture.h"
#include "tests/tester/stage_run.h"

namespace {

using test_support::RunFixture;

// Each call creates one result file holding a space and CR LF and removes its opposite. The flag
// true means failure, so the second call replaces the PCBPASS.TXT of the first with PCBFAIL.TXT.
TEST(ResultFile, PassAndFail) {
    RunFixture f;
    dos::DosFiles& files = f.run->files();
    f.tree.make_folder("PCB");
    f.tree.write_file("PCB/PCBFAIL.TXT", "old failure");
    tester::write_result_file(files, "C:\\PCB", false);
    EXPECT_EQ(f.tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
    EXPECT_FALSE(f.tree.exists("PCB/PCBFAIL.TXT"));

    tester::write_result_file(files, "C:\\PCB", true);
    EXPECT_EQ(f.tree.read_file("PCB/PCBFAIL.TXT"), " \r\n");
    EXPECT_FALSE(f.tree.exists("PCB/PCBPASS.TXT"));  // an earlier pass would read as this one

    // The old text is longer than the three bytes written, so the exact comparison also proves
    // that the file is cut to its new length.
    f.tree.write_file("PCBPASS.TXT", "longer old content");
    tester::write_result_file(files, "", false);  // before the configuration: the root
    EXPECT_EQ(f.tree.read_file("PCBPASS.TXT"), " \r\n");

    tester::write_result_file(files, "C:\\NONODE", true);  // nothing to report, no crash
    EXPECT_FALSE(f.tree.exists("NONODE"));
}

TEST(CloseRun, WorkDirectoryByEraseSetting) {
    struct Case {
        tester::EraseWorkDir erase;
        bool emptied;
    };
    // The Bell row doubles as the failed run: job.failed is set for it alone, so Erase and Keep
    // expect PCBPASS.TXT and Bell expects PCBFAIL.TXT.
    const Case cases[] = {{tester::EraseWorkDir::Erase, true},
                          {tester::EraseWorkDir::Keep, false},
                          {tester::EraseWorkDir::Bell, false}};
    for (const Case& c : cases) {
        RunFixture f;
        f.run->config.node_dir = "C:\\PCB";
        f.run->config.work_dir = "C:\\SIEVER\\WORK";
        f.tree.make_folder("PCB");
        f.tree.write_file("SIEVER/WORK/A.TXT", "a");
        // A file one level down disappears only if the erase goes into subdirectories. WORK itself
        // has to remain in all three cases.
        f.tree.write_file("SIEVER/WORK/SUB/B.TXT", "b");
        f.run->job.erase_work_dir = c.erase;
        f.run->job.failed = c.erase == tester::EraseWorkDir::Bell;
        tester::close_run(*f.run, " ");
        EXPECT_TRUE(f.tree.exists("SIEVER/WORK"));
        EXPECT_EQ(f.tree.exists("SIEVER/WORK/SUB/B.TXT"), !c.emptied);
        EXPECT_EQ(f.tree.exists("PCB/PCBFAIL.TXT"), f.run->job.failed);
        EXPECT_EQ(f.tree.exists("PCB/PCBPASS.TXT"), !f.run->job.failed);
    }
}

// An archive upload with every option on that changes an upload or its description: a
// FILE_ID.DIZ made from the caller's description, a deny list naming a member, members past the
// age limit, a conversion to another format, the advertisement, the comment and the summary.
// The pipeline runs up to its last step, the pass, which would end the process.
struct UploadKind {
    std::string name;
    std::string tool;  // the host command that packs it
    tester::ArchiveKind target;
    std::string format;
    std::string converted;  // the upload's name after the conversion
};

void PrintTo(const UploadKind& kind, std::ostream* out) {
    *out << kind.name;
}

class PipelineRun : public ::testing::TestWithParam<UploadKind> {
protected:
    PipelineRun() {
        const UploadKind& kind = GetParam();
        stage.tree.write_file("SRC/README.TXT", "read me\r\n");
        stage.tree.write_file("SRC/PROG.EXE", std::string(3000, 'x'));
        host_command("cd '" + stage.tree.host("SRC") +
                     "' && touch -d 1990-01-01 README.TXT PROG.EXE && " + kind.tool + " '" +
                     stage.tree.host("UP/" + kind.name) + "' README.TXT PROG.EXE");
        upload = stage.tree.read_file("UP/" + kind.name);
        // A PCBoard listing line: the name in 14 columns, the size right-aligned in 7.
        const std::string size = std::to_string(upload.size());
        description = kind.name + std::string(14 - kind.name.size(), ' ') +
                      std::string(7 - size.size(), ' ') + size + "  01-01-94  An upload\r\n";
        stage.tree.write_file("PCB/UPDESC.1", description);
        stage.tree.write_file("PCB/AD.TXT", "Call our BBS\r\n");
        stage.tree.write_file("PCB/CMT.TXT", "Tested by SIEVER\r\n");
        stage.tree.write_file("PCB/DENY.LST", "PROG.EXE\r\n");

        cfg::TesterConfig& config = stage.run->config;
        config.accept_zip = config.accept_arj = config.accept_lha = true;
        config.create_file_id = true;
        config.deny_list_path = "C:\\PCB\\DENY.LST";
        config.max_age_days = 30;
        config.ad_file = "C:\\PCB\\AD.TXT";
        config.comment_file = "C:\\PCB\\CMT.TXT";
        config.add_summary = true;
        config.convert_format = kind.format;
        config.convert_to = stage.run->job.convert_to = kind.target;
        stage.set_upload("C:\\UP\\" + kind.name, tester::ArchiveKind::None);
    }

    // The names in a folder of drive C:, upper-cased (LHA unpacks in lower case) and sorted.
    std::vector<std::string> folder_names(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(stage.tree.host(relative))) {
            names.push_back(dos::upper_dos(entry.path().filename().string()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void host_command(const std::string& command) {
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    }

    void run_to_the_pass() {
        for (const tester::PipelineStep& step : tester::pipeline_steps()) {
            if (std::string_view(step.name) == "pass_upload") return;
            tester::run_pipeline_step(*stage.run, step);
        }
        ADD_FAILURE() << "no pass_upload step";
    }

    test_support::StageRun stage;
    std::string upload;
    std::string description;
};

TEST_P(PipelineRun, TestOnlyRunLeavesTheUploadAndItsDescriptionAsTheyAre) {
    stage.run->job.test_only = true;
    stage.run->config.max_old_percent = 0;  // checking the ages would fail the upload
    run_to_the_pass();
    EXPECT_EQ(folder_names("UP"), std::vector<std::string>{GetParam().name});
    EXPECT_EQ(stage.tree.read_file("UP/" + GetParam().name), upload);
    EXPECT_EQ(stage.tree.read_file("PCB/UPDESC.1"), description);
    // What a test-only run does take: identified, unpacked, nothing deleted.
    EXPECT_TRUE(cfg::is_archive(stage.run->job.kind));
    EXPECT_EQ(folder_names("SIEVER/WORK"), (std::vector<std::string>{"PROG.EXE", "README.TXT"}));
    EXPECT_FALSE(stage.run->job.failed);
}

// The same upload in an ordinary run is changed, so the test-only run above has something to
// leave alone.
TEST_P(PipelineRun, UploadRunChangesTheUploadAndItsDescription) {
    stage.run->config.max_old_percent = 100;
    run_to_the_pass();
    EXPECT_EQ(folder_names("UP"), std::vector<std::string>{GetParam().converted});
    EXPECT_NE(stage.tree.read_file("PCB/UPDESC.1"), description);
    const std::vector<std::string> unpacked = folder_names("SIEVER/WORK");
    EXPECT_EQ(std::count(unpacked.begin(), unpacked.end(), "PROG.EXE"), 0);
    EXPECT_EQ(std::count(unpacked.begin(), unpacked.end(), "README.TXT"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PipelineRun,
                         ::testing::Values(UploadKind{"FILE.ZIP", "zip -q",
                                                      tester::ArchiveKind::Arj, "ARJ", "FILE.ARJ"},
                                           UploadKind{"FILE.ARJ", "arj a -y",
                                                      tester::ArchiveKind::Lzh, "LZH", "FILE.LZH"},
                                           UploadKind{"FILE.LZH", "jlha a",
                                                      tester::ArchiveKind::Zip, "ZIP", "FILE.ZIP"}),
                         [](const ::testing::TestParamInfo<UploadKind>& info) {
                             return info.param.name.substr(info.param.name.size() - 3);
                         });

}  // namespace
