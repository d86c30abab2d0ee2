// The end of a run without the process end: result files, the work directory, and the
// pipeline table's order.

#include "tester/finish.h"

#include <gtest/gtest.h>

#include <string>

#include "tester/pipeline.h"
#include "tests/tester/run_fixture.h"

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

TEST(Pipeline, FifteenStepsInOrderWithTheirTestOnlyRule) {
    int count = 0;
    const tester::PipelineStep* steps = tester::pipeline_steps(count);
    // This has to stop the test, because the loop below indexes a 15-entry array with i up to
    // count - 1.
    ASSERT_EQ(count, 15);
    // Steps a test-only run skips: the ones that change the upload or its description.
    const bool skipped_in_test_run[15] = {false, false, false, false, true, false, true, true,
                                          false, false, false, true,  true, true,  false};
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(steps[i].number, i + 1);
        EXPECT_EQ(steps[i].in_test_only_run, !skipped_in_test_run[i]) << steps[i].name;
        EXPECT_NE(steps[i].runs_when, nullptr) << steps[i].name;
    }
    EXPECT_STREQ(steps[0].name, "identify_upload");
    EXPECT_STREQ(steps[10].name, "refuse_upload");
    EXPECT_STREQ(steps[14].name, "pass_upload");
    EXPECT_NE(steps[14].operation, nullptr);
}

}  // namespace
