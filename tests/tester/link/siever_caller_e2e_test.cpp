// SIEVER with a caller on line: the real program on a temporary node, its COM1 a Unix socket
// whose far end plays the caller's terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/pcboard_layout.h"
#include "platform/host/cp437.h"
#include "tester/screen/screen_writer.h"
#include "tester/screen/text_cells.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/pcb_node.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"
#include "tests/support/text_lines.h"

namespace {

using test_support::crlf_lines;

using test_support::CallerTerminal;

// Row `row` (1-based) of a screen as the program prints its final screen: UTF-8, trailing
// blanks removed.
std::string screen_row(screen::BufferCells& cells, int row) {
    std::string bytes;
    for (int c = 1; c <= 80; ++c) bytes += static_cast<char>(cells.character(row, c));
    // On a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole string is
    // erased.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return host::cp437_string_to_utf8(bytes);
}

// Screen row n is element n - 1. A final newline adds no empty element: "a\nb\n" gives two lines.
std::vector<std::string> output_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What one run leaves behind on both sides of the line. The exit code starts at -1, so an outcome
// that was never filled in does not look like success.
struct CallerRun {
    int exit_code = -1;
    std::string output;  // the sysop's final screen
    std::string caller;  // every byte the caller received
    bool called = false;
};

// The plain node, the caller on COM1 at a Unix socket.
class CallerNode : public ::testing::Test, public test_support::PcbNode {
protected:
    // The base class is built first, so its config, environment and tree can be used in this body,
    // and socket_path() already has a root to name.
    CallerNode() : PcbNode(test_support::NodeLayout::Plain) {
        config[5] = "";        // only other files accepted
        conference_data = "";  // no conference file
        environment.erase("DOS_SPEAKER_LOG");
        environment["DOS_TIMER_SPEED"] = "20";
        environment["DOS_COM1"] = "unix:" + socket_path();
    }

    std::string socket_path() const { return tree.root() + "/com1.sock"; }

    void set_caller(bool colour, bool ansi, char port = '1') {
        // The port is a digit character, '1' for COM1, while the ANSI flag is a byte of value 1 or
        // 0, not a digit.
        const std::string r = pcb::sys_record({.colour = colour,
                                               .first_name = "JOHN",
                                               .full_name = "JOHN DOE",
                                               .port = port,
                                               .ansi = static_cast<char>(ansi ? 1 : 0)});
        tree.write_file("PCB/pcboard.sys", r);
    }

    CallerRun run(const std::string& reply = "", int hang_up_after = -1) {
        // Written here and not in the constructor, so that changes a test makes to config after
        // set-up still reach the files.
        write_node_files();
        // The far end has to exist before the program starts and opens COM1. Its received bytes
        // are read after the program has ended, when the stream is complete.
        CallerTerminal terminal(socket_path(), reply, hang_up_after);
        const test_support::ProgramResult result = test_support::run_program(
            SIEVER_BIN_DIR "/siever", {"SVR.CFG C:\\UP\\FILE.TXT UPLOAD UPDESC.1"}, environment);
        CallerRun outcome;
        outcome.exit_code = result.exit_code;
        outcome.output = result.output;
        outcome.caller = terminal.received();
        outcome.called = terminal.called();
        return outcome;
    }

    // The caller's screen after everything it received, row by row against the sysop's.
    void expect_same_screen(const CallerRun& r, int last_row) {
        // The caller's bytes are replayed on an empty screen, so what gets compared is the final
        // picture and not the route to it. Characters alone are compared; a difference in colour
        // does not show here.
        screen::BufferCells cells;
        screen::ScreenWriter terminal(cells);
        terminal.write(r.caller);
        const std::vector<std::string> local = output_lines(r.output);
        // Guards the indexing below. A failed assertion leaves this helper but not the test that
        // called it.
        ASSERT_GE(local.size(), static_cast<std::size_t>(last_row)) << r.output;
        for (int row = 1; row <= last_row; ++row) {
            EXPECT_EQ(screen_row(cells, row), local[row - 1]) << "row " << row;
        }
    }
};

// The last bytes a caller with ANSI gets: colours reset, cursor to row 18, that row cleared, then
// six times a new line and a clear, which empties rows 19 to 24, and back to row 18.
const std::string closing = "\x1b[0m\x1b[18H\x1b[K" + [] {
    std::string s;
    for (int i = 0; i < 6; ++i) s += "\r\n\x1b[K";
    return s;
}() + "\x1b[18H\x1b[0m";

// The sizes are compared first because the subtraction is unsigned: a text shorter than the tail
// would wrap to a huge offset.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(CallerNode, ColourCallerSeesTheSysopsScreen) {
    set_caller(true, true);
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
    ASSERT_TRUE(r.called);
    EXPECT_EQ(r.caller.find("\x1b[6n"), std::string::npos);     // ANSI known: no probe
    EXPECT_NE(r.caller.find("\x1b[8;34H"), std::string::npos);  // the Function line
    EXPECT_NE(r.caller.find("\x1b[14;9H"), std::string::npos);  // the Last Status line
    EXPECT_NE(r.caller.find("Testing of (FILE.TXT) is Successful!  Thanks JOHN"),
              std::string::npos);
    EXPECT_TRUE(ends_with(r.caller, closing));
    expect_same_screen(r, 25);
}

TEST_F(CallerNode, CallerWithoutColourGetsTheFrameReadBack) {
    set_caller(false, true);
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // Colours are checked here, as the screen comparison ignores them: the title starts at row 2,
    // column 33, in black on white, and the attributes are reset before the cursor moves to row 4.
    EXPECT_NE(r.caller.find("\x1b[2;33H\x1b[0;30;47m  SIEVER v1.43a \x1b[0m\x1b[4H"),
              std::string::npos);
    EXPECT_TRUE(ends_with(r.caller, closing));
    expect_same_screen(r, 25);
}

TEST_F(CallerNode, ProbeRepliesMakeAnAnsiCaller) {
    for (const std::string reply : {"\x1b[24;80R", "\x1b[1;1R"}) {
        // Drops the escape character, so that the trace prints as plain text.
        SCOPED_TRACE(reply.substr(1));
        set_caller(true, false);
        const CallerRun r = run(reply);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        // The first control sequence in the stream must be the request itself, so both searches
        // have to meet at the same offset.
        ASSERT_EQ(r.caller.find("\x1b[6n"), r.caller.find("\x1b["));  // asked before any frame
        EXPECT_NE(r.caller.find("\x1b[8;34H"), std::string::npos);
        EXPECT_TRUE(ends_with(r.caller, closing));
        expect_same_screen(r, 25);
    }
}

TEST_F(CallerNode, NoReplyLeavesThePlainBanner) {
    set_caller(true, false);
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::size_t probe = r.caller.find("\x1b[6n");
    ASSERT_NE(probe, std::string::npos);
    // The search starts one past the request's own escape, which would otherwise be found again.
    EXPECT_EQ(r.caller.find('\x1b', probe + 1), std::string::npos);  // no sequence after it
    EXPECT_NE(r.caller.find("SIEVER v1.43a", probe), std::string::npos);
    EXPECT_NE(r.caller.find("Testing of (FILE.TXT) is Successful!  Thanks JOHN"),
              std::string::npos);
}

TEST_F(CallerNode, CarrierLostInTheMiddleOfTheRun) {
    set_caller(true, true);
    const CallerRun r = run("", 200);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
    // Shows that the stream was cut short; the bound leaves room for more than the 200 given to
    // the terminal. The run still goes on to the pass file and the sysop's final screen.
    EXPECT_LT(r.caller.size(), 1000u);
    EXPECT_NE(r.output.find("Testing of (FILE.TXT) is Successful!  Thanks JOHN"), std::string::npos)
        << r.output;
}

TEST_F(CallerNode, PortFiveHasNoUartAndTheRunCompletes) {
    set_caller(true, true, '5');
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
    EXPECT_FALSE(r.called);
    // With no caller reached, the result is looked for on the sysop's screen.
    EXPECT_NE(r.output.find("Testing of (FILE.TXT) is Successful!  Thanks JOHN"),
              std::string::npos);
}

TEST_F(CallerNode, FossilAbsentMakesTheRunLocal) {
    set_caller(true, true);
    // Asks for the FOSSIL, which the next line keeps from being loaded. The run must then leave
    // the socket alone instead of falling back to the UART.
    config[35] = "F";
    environment["DOS_FOSSIL"] = "0";
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
    EXPECT_FALSE(r.called);
    EXPECT_EQ(r.caller, "");
}

// The caller's bytes cannot hold the tester: however fast they come, the run ends, and the
// caller still sees it through to the end.
TEST_F(CallerNode, CallerSendingWithoutPauseCannotHoldTheRun) {
    for (const char* driver : {"A", "M"}) {
        SCOPED_TRACE(driver);
        set_caller(true, true);
        config[35] = driver;
        // run() is not used, because its terminal does not send without pause. The files are
        // written again in each pass to carry the new driver letter.
        write_node_files();
        CallerTerminal caller(socket_path(), "", -1, true);
        const test_support::ProgramResult result = test_support::run_program(
            SIEVER_BIN_DIR "/siever", {"SVR.CFG C:\\UP\\FILE.TXT UPLOAD UPDESC.1"}, environment,
            10);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(tree.read_file("PCB/PCBPASS.TXT"), " \r\n");
        EXPECT_TRUE(ends_with(caller.received(), closing));
        // Proves that the caller really was sending; without it a quiet line would pass too.
        EXPECT_GT(caller.typed(), 0);
        // Removed so that the second pass cannot find the file left by the first.
        std::filesystem::remove(tree.host("PCB/PCBPASS.TXT"));
    }
}

TEST_F(CallerNode, SameRunOverTheFossil) {
    set_caller(true, true);
    config[35] = "M";
    const CallerRun r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(r.called);
    EXPECT_TRUE(ends_with(r.caller, closing));
    // Same expectation as for the colour caller on the default driver: the driver must not change
    // what the caller sees.
    expect_same_screen(r, 25);
}

}  // namespace
