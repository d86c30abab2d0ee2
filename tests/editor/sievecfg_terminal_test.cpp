// sievecfg in a real terminal: tmux on a socket of its own plays the terminal, keys are sent as
// a user types them, and the screen is read back with its colours. Every wait polls against a
// deadline.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/child_process_posix.h"
#include "tests/support/temp_drive.h"
#include "tests/support/tmux_terminal.h"

namespace {

using test_support::tmux_program;
using test_support::TmuxTerminal;

std::string read_host(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

TEST(SievecfgTerminal, EditsHelpsSwitchesPagesAndSaves) {
    if (::access(tmux_program, X_OK) != 0) GTEST_SKIP() << "no tmux";
    test_support::TempDrive tree;
    tree.make_folder("PCB");
    tree.make_folder("WORK");
    std::string config = "C:\\PCB\r\nc:\\work\r\n";
    for (int line = 3; line <= 36; ++line) config += "\r\n";
    tree.write_file("SIEVER.CFG", config);

    const std::string status_file = tree.root() + "/status";
    TmuxTerminal terminal(tree.root());
    terminal.tmux({"new-session", "-d", "-s", "ed", "-x", "80", "-y", "25", "-e",
                   "DOS_DRIVES=C=" + tree.host(""), "-e", "DOS_CWD=C:\\", "-e",
                   "DOS_TIMER_SPEED=200", "/bin/sh", "-c", "\"$0\"; echo $? > \"$1\"",
                   std::string(SIEVER_BIN_DIR) + "/sievecfg", status_file});
    terminal.tmux({"set-option", "-t", "ed", "remain-on-exit", "on"});

    ASSERT_TRUE(terminal.wait_for_text("Press a Key...")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("'SIEVER' for use as an in-depth upload"), std::string::npos);
    terminal.keys({"x"});

    // Page 1 with its frame, title, labels and colours; the first field being edited.
    ASSERT_TRUE(terminal.wait_for_text("BBS Node Directory")) << terminal.screen();
    const std::string page = terminal.coloured();
    // Light gray behind the frame, whose top edge is white: ┌──
    EXPECT_NE(page.find("\x1b[30m\x1b[47m \x1b[97m\u250C\u2500\u2500"), std::string::npos) << page;
    EXPECT_NE(page.find("\x1b[90m\x1b[46m SIEVER - CONFIGURATION "), std::string::npos) << page;
    EXPECT_NE(page.find("\x1b[34mPage 1 of 2"), std::string::npos);
    EXPECT_NE(page.find("\x1b[93m\x1b[40mC:\\PCB "), std::string::npos);  // yellow on black
    EXPECT_EQ(terminal.query("#{cursor_y},#{cursor_x}"), "3,46");

    // Alt-C blanks the field; a new node directory is typed and created on leaving.
    terminal.keys({"M-c"});
    terminal.text("c:\\pcb\\node1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.wait_for([&] { return terminal.query("#{cursor_y}") == "4"; }))
        << terminal.screen();
    // Back at rest in blue on the page's light gray.
    EXPECT_NE(terminal.coloured().find("\x1b[34mC:\\PCB\\NODE1"), std::string::npos)
        << terminal.coloured();
    EXPECT_TRUE(tree.exists("PCB/NODE1"));

    // F1: the work directory's help, over the help frame; any key goes back to the field.
    terminal.keys({"F1"});
    ASSERT_TRUE(terminal.wait_for_text("SIEVER WORK DIRECTORY")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("SIEVER - CONFIGURATION HELP"), std::string::npos);
    EXPECT_NE(terminal.screen().find("\u2553\u2500"), std::string::npos);  // ╓─
    terminal.keys({"x"});
    ASSERT_TRUE(terminal.wait_for_text("Page 1 of 2")) << terminal.screen();
    EXPECT_EQ(terminal.query("#{cursor_y},#{cursor_x}"), "4,46");

    // F2: page 2, from its first field.
    terminal.keys({"F2"});
    ASSERT_TRUE(terminal.wait_for_text("Page 2 of 2")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("(A=Async; F=Fossil)"), std::string::npos);
    terminal.text("deny.lst");
    ASSERT_TRUE(terminal.wait_for_text("DENY.LST")) << terminal.screen();

    // Esc and the prompt's default answer save the file.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.wait_for_text("(S)ave the Configuration")) << terminal.screen();
    terminal.keys({"Enter"});
    // The shell around the program writes its exit status (tmux may be slow to reap it).
    ASSERT_TRUE(terminal.wait_for([&] { return read_host(status_file) == "0\n"; }))
        << read_host(status_file) << terminal.screen();
    EXPECT_NE(terminal.screen().find("Configuration saved:"), std::string::npos);

    std::string expected = "C:\\PCB\\NODE1\r\nC:\\WORK\r\n";
    for (int line = 3; line <= 36; ++line) {
        expected += line == 22 ? "DENY.LST" : line == 11 || line == 13 ? " " : "";
        expected += "\r\n";
    }
    EXPECT_EQ(tree.read_file("SIEVER.CFG"), expected);
}

// A terminal smaller than the 80x25 screen says so and holds the keys; every resize draws the
// whole screen anew, at 100x40 as at 80x25.
TEST(SievecfgTerminal, TooSmallATerminalWaitsForAResize) {
    if (::access(tmux_program, X_OK) != 0) GTEST_SKIP() << "no tmux";
    test_support::TempDrive tree;
    std::string config = "C:\\\r\nC:\\\r\n";
    for (int line = 3; line <= 36; ++line) config += "\r\n";
    tree.write_file("SIEVER.CFG", config);
    const std::string status_file = tree.root() + "/status";
    TmuxTerminal terminal(tree.root());
    terminal.tmux({"new-session", "-d", "-s", "ed", "-x", "80", "-y", "24", "-e",
                   "DOS_DRIVES=C=" + tree.host(""), "-e", "DOS_CWD=C:\\", "-e",
                   "DOS_TIMER_SPEED=200", "/bin/sh", "-c", "\"$0\"; echo $? > \"$1\"",
                   std::string(SIEVER_BIN_DIR) + "/sievecfg", status_file});
    terminal.tmux({"set-option", "-t", "ed", "remain-on-exit", "on"});
    const auto resize = [&](const char* columns, const char* rows) {
        terminal.tmux({"resize-window", "-t", "ed", "-x", columns, "-y", rows});
    };
    const std::string too_small = "This program needs a terminal of 80 x 25; this one is 80 x 24.";

    ASSERT_TRUE(terminal.wait_for_text(too_small)) << terminal.screen();
    // A key typed now waits: it answers "Press a Key..." once the screen can be seen.
    terminal.keys({"x"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(terminal.screen().find(too_small), std::string::npos) << terminal.screen();

    resize("100", "40");
    ASSERT_TRUE(terminal.wait_for_text("<F1> = Help")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("BBS Node Directory"), std::string::npos);
    EXPECT_EQ(terminal.screen().find("This program needs"), std::string::npos);

    resize("80", "24");
    ASSERT_TRUE(terminal.wait_for_text(too_small)) << terminal.screen();
    resize("80", "25");
    ASSERT_TRUE(terminal.wait_for_text("<F1> = Help")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("BBS Node Directory"), std::string::npos);
    EXPECT_EQ(terminal.screen().find("This program needs"), std::string::npos);

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.wait_for_text("(S)ave the Configuration")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.wait_for([&] { return read_host(status_file) == "0\n"; }))
        << read_host(status_file) << terminal.screen();
}

}  // namespace
