/*
 * Checks that screen output, given as ANSI text, rectangles or cursor calls, ends up in the
 * emulated adapter's text memory and BIOS cursor state. A machine is built for a chosen adapter,
 * VideoCells is laid over it, and LocalScreen draws through that. The results are read back from
 * the machine itself, as character and attribute byte pairs at B800 or B000. Screen calls count
 * rows and columns from 1, while the BIOS cursor counts from 0.
 */
#include "tester/screen/video_cells.h"

#include <gtest/gtest.h>

#include "platform/bios/video.h"
#include "tester/screen/local_screen.h"
#include "tester/screen/runner_screen.h"
#include "tester/screen/screen_services.h"
#include "tests/tester/link/recording_caller_link.h"
#include "tests/platform/bios/bios_machine.h"
#include "tests/tester/screen/screen_test_support.h"

namespace screen {
namespace {

using testing::ansi_text;

// The adapter is chosen through the DOS_VIDEO setting; callers assert the pointer before using it.
std::unique_ptr<pc::Machine> machine_with(const testing_bios::TempFolder& folder,
                                          const char* adapter) {
    return testing_bios::make_machine(testing_bios::settings_for(folder, {{"DOS_VIDEO", adapter}}));
}

TEST(VideoCells, TheWriterDrawsIntoTheTextMemoryAndMovesTheBiosCursor) {
    testing_bios::TempFolder folder;
    auto machine = machine_with(folder, "vga");
    ASSERT_TRUE(machine);
    bios::Video& video = machine->video();
    VideoCells cells(*machine);
    LocalScreen local(cells);
    // Read after both screen objects exist, so that only the write below can account for the rise.
    const unsigned before = video.generation();
    local.write_local(ansi_text(R"(\e[3;5H\e[1;33;44mOK)"));
    const std::uint8_t* text = machine->memory().at(0xB800);
    // Row 3, column 5 is cell 2 * 80 + 4 = 164, so its character is at byte 328 and its attribute
    // at 329.
    EXPECT_EQ(text[2 * (2 * 80 + 4)], 'O');
    // Blue background (1) in the high half, bright yellow (14) in the low half.
    EXPECT_EQ(text[2 * (2 * 80 + 4) + 1], 0x1E);
    EXPECT_EQ(text[2 * (2 * 80 + 5)], 'K');
    EXPECT_EQ(video.cursor_row(), 2);
    EXPECT_EQ(video.cursor_column(), 6);
    EXPECT_GT(video.generation(), before);
}

TEST(VideoCells, CursorShowsAndHidesInTheShapeOfTheMode) {
    testing_bios::TempFolder folder;
    for (const char* adapter : {"vga", "mda"}) {
        auto machine = machine_with(folder, adapter);
        ASSERT_TRUE(machine);
        VideoCells cells(*machine);
        LocalScreen local(cells);
        local.set_cursor(18, 1, false);
        EXPECT_FALSE(machine->video().cursor_visible()) << adapter;
        local.set_cursor(18, 1, true);
        EXPECT_TRUE(machine->video().cursor_visible()) << adapter;
        const bool mono = std::string(adapter) == "mda";
        EXPECT_EQ(machine->video().cursor_start_line(), mono ? 11 : 6) << adapter;
        EXPECT_EQ(machine->video().cursor_end_line(), mono ? 12 : 7) << adapter;
    }
}

TEST(VideoCells, MonochromeAdapterUsesSegmentB000) {
    testing_bios::TempFolder folder;
    auto machine = machine_with(folder, "hercules");
    ASSERT_TRUE(machine);
    VideoCells cells(*machine);
    LocalScreen local(cells);
    local.write_local("M");
    EXPECT_EQ(*machine->memory().at(0xB000), 'M');
    EXPECT_FALSE(cells.snowy());
}

TEST(VideoCells, OnACgaRectanglesWaitForRetracesAndStillFinish) {
    testing_bios::TempFolder folder;
    auto machine = machine_with(folder, "cga");
    ASSERT_TRUE(machine);
    VideoCells cells(*machine);
    EXPECT_TRUE(cells.snowy());
    LocalScreen local(cells);
    local.fill_rect(1, 1, 25, 80, 0x70);
    // The last of 25 * 80 = 2000 cells is number 1999, so this proves the fill ran to the end.
    EXPECT_EQ(machine->memory().at(0xB800)[2 * 1999 + 1], 0x70);
    EXPECT_EQ(local.read_characters(1, 1, 3), "   ");
}

TEST(VideoCells, RunnerScreenHandsTheLocalScreenToTheCommandRunner) {
    testing_bios::TempFolder folder;
    auto machine = machine_with(folder, "vga");
    ASSERT_TRUE(machine);
    VideoCells cells(*machine);
    LocalScreen local(cells);
    RunnerScreen runner_screen(local);
    // Calls go through the interface that the command runner sees.
    exec::LocalScreen& screen = runner_screen;
    local.write_local(ansi_text(R"(\e[1;44mSTATUS)"));
    screen.save_screen();
    screen.fill_rectangle(1, 1, 25, 80, 7);
    screen.write_local(ansi_text(R"(\e[1H)"));
    screen.move_cursor(1, 1);
    screen.write_local("child output");
    screen.restore_screen();
    screen.repaint();
    const std::uint8_t* text = machine->memory().at(0xB800);
    // Six cells of two bytes. The literal is split before "A" because A is a hex digit and would
    // be read as part of \x1f.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), 12),
              "S\x1fT\x1f"
              "A\x1fT\x1fU\x1fS\x1f");
    // STATUS fills columns 1 to 6; the restore must bring back the writer's position as well as
    // the cells.
    EXPECT_EQ(local.writer().column(), 7);
}

TEST(ScreenServices, StatusScreenOnTheMachineWithItsFooterFromDriveC) {
    testing_bios::TempFolder folder;
    {
        // The block closes the stream, so the footer is on disk before it is read. The name set
        // below lacks the final G.
        std::ofstream footer(folder.file("FOOTERG"), std::ios::binary);
        footer << "\x1b[1;36mcolour footer\r\n";
    }
    auto machine = machine_with(folder, "vga");
    ASSERT_TRUE(machine);
    caller::testing::RecordingCallerLink link;
    ScreenServices services(*machine, link);
    services.status.select_colour_set(true);
    services.status.set_ansi_terminal(true);
    services.status.set_footer_file("C:\\FOOTER");
    services.status.draw_status_screen();
    services.status.show_file_name("FILE.ZIP");
    const std::uint8_t* text = machine->memory().at(0xB800);
    auto cell = [text](int row, int column) { return text + 2 * ((row - 1) * 80 + column - 1); };
    EXPECT_EQ(cell(2, 35)[0], 'S');
    EXPECT_EQ(cell(2, 35)[1], 0x1E);
    EXPECT_EQ(cell(18, 1)[0], 'c');
    EXPECT_EQ(cell(18, 1)[1], 0x0B);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cell(8, 12)), 2), "F\x70");
    EXPECT_EQ(machine->video().cursor_row(), 7);
    // FILE.ZIP starts at column 12 and ends at 19, leaving the cursor at column 20, which is 19
    // from zero.
    EXPECT_EQ(machine->video().cursor_column(), 19);
    EXPECT_NE(link.sent.find("colour footer"), std::string::npos);
}

}  // namespace
}  // namespace screen
