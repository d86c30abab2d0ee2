// siever-check on a whole folder in a real terminal (tmux on a socket of its own): the progress
// bar counts the files done, passed and failed and names the files in test, and a Ctrl-C typed
// there stops the batch cleanly.

#include <unistd.h>

#include "tests/check/check_site.h"
#include "tests/support/tmux_terminal.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::read_host;
using test_support::TmuxTerminal;

using CheckTerminal = CheckSite;

TEST_F(CheckTerminal, TheProgressBarCountsAndCtrlCStopsCleanly) {
    if (::access(test_support::tmux_program, X_OK) != 0) GTEST_SKIP() << "no tmux";
    // Each start of the slow siever leaves one file in `marks` and then waits 1.5 seconds, which
    // holds the first two files in test while the screen is read.
    const fs::path marks = use_slow_siever("1.5");
    const fs::path area = fs::path(uploads) / "area";
    for (int n = 0; n < 6; ++n)
        check_test::write_host(area / ("note" + std::to_string(n) + ".txt"), "a note\r\n");
    const std::string report = tree.root() + "/report.json";

    TmuxTerminal terminal(tree.root());
    terminal.tmux({"new-session", "-d", "-s", "ed", "-x", "100", "-y", "20",
                   check_test::siever_check, "--settings", settings, area.string(), "--jobs", "2",
                   "--report", report});
    // Without this tmux closes the pane as soon as siever-check ends, and the closing summary
    // could no longer be read from the screen.
    terminal.tmux({"set-option", "-t", "ed", "remain-on-exit", "on"});
    ASSERT_TRUE(terminal.wait_for_text("0/6  passed 0  failed 0")) << terminal.screen();
    // Two marks mean that both jobs have started their siever. A Ctrl-C sent before that could
    // find fewer files in test, and the counts of 2 and 4 below would not hold.
    ASSERT_TRUE(terminal.wait_for([&] { return check_test::names_in(marks).size() == 2; }));
    ASSERT_TRUE(terminal.wait_for([&] {
        const std::string bar = terminal.screen();
        return bar.find("note0.txt") != std::string::npos &&
               bar.find("note1.txt") != std::string::npos;
    })) << terminal.screen();
    EXPECT_NE(terminal.screen().find("[--------------------] 0/6"), std::string::npos)
        << terminal.screen();

    terminal.keys({"C-c"});
    ASSERT_TRUE(terminal.wait_for_text("Tested 2 of 6 files")) << terminal.screen();
    const std::string end = terminal.screen();
    EXPECT_NE(end.find("stopped; 4 file(s) were not tested"), std::string::npos) << end;
    EXPECT_NE(end.find("not tested                  4"), std::string::npos) << end;
    // Still two marks: the started tests ran to their end, and no siever was started after the
    // Ctrl-C.
    EXPECT_EQ(check_test::names_in(marks).size(), 2u);
    const check_test::JsonValue rows = check_test::parse_json(read_host(report));
    // The report has a row for each of the six files, in name order, so rows 0 and 1 are the
    // tested ones and row 5 was never begun.
    ASSERT_EQ(rows.items.size(), 6u);
    EXPECT_EQ(rows.items[0]["verdict"].text, "passed");
    EXPECT_EQ(rows.items[1]["verdict"].text, "passed");
    EXPECT_EQ(rows.items[5]["reason"].text, "stopped before its test");
}

}  // namespace
