/*
 * Drives LocalScreen over cells held in memory and reads the result back from those cells. Text
 * goes in through write_local, mostly with ANSI sequences, and rectangle, cursor, save and read
 * calls act on the same cells. Screen coordinates count from 1, while cursor_row and cursor_column
 * of the cells count from 0, so row 14, column 13 is read back as 13 and 12.
 */
#include "tester/screen/local_screen.h"

#include <gtest/gtest.h>

#include "tests/tester/screen/screen_test_support.h"

namespace screen {
namespace {

using testing::ansi_text;
using testing::row_text;

// A buffer on an adapter with snow: counts the retrace waits.
class SnowyCells : public BufferCells {
public:
    bool snowy() const override { return true; }
    void wait_for_retrace() override { ++waits; }
    int waits = 0;
};

TEST(LocalScreen, FillRectBlanksInTheAttributeAndClipsToTheScreen) {
    BufferCells cells;
    LocalScreen local(cells);
    local.write_local(ansi_text(R"(\e[24;1HXXXXXX\e[25;1HYYYYYY)"));
    // The rectangle is given as top, left, bottom, right; 30 and 99 are cut to 25 and 80.
    local.fill_rect(24, 3, 30, 99, 0x1E);
    EXPECT_EQ(row_text(cells, 24, 1, 6), "XX    ");
    EXPECT_EQ(row_text(cells, 25, 1, 6), "YY    ");
    EXPECT_EQ(cells.attribute(24, 2), 0x07);
    EXPECT_EQ(cells.attribute(24, 3), 0x1E);
    EXPECT_EQ(cells.attribute(25, 80), 0x1E);
    EXPECT_EQ(cells.attribute(23, 3), 0x07);
    // The writer's cursor is not moved by a fill.
    EXPECT_EQ(local.writer().row(), 25);
    EXPECT_EQ(local.writer().column(), 7);
}

TEST(LocalScreen, PaintRectKeepsTheCharacters) {
    BufferCells cells;
    LocalScreen local(cells);
    local.write_local(ansi_text(R"(\e[2;30H  SIEVER v1.43a  )"));
    // The text fills columns 30 to 46, so the painted columns start inside it and end two cells
    // past it.
    local.paint_rect(2, 33, 2, 48, 0x70);
    EXPECT_EQ(row_text(cells, 2, 30, 46), "  SIEVER v1.43a  ");
    EXPECT_EQ(cells.attribute(2, 32), 0x07);
    EXPECT_EQ(cells.attribute(2, 33), 0x70);
    EXPECT_EQ(cells.attribute(2, 48), 0x70);
    EXPECT_EQ(cells.attribute(2, 49), 0x07);
}

TEST(LocalScreen, EmptyOrInvertedRectanglesChangeNothing) {
    BufferCells cells;
    LocalScreen local(cells);
    // The first rectangle ends a row above its top, the second a column before its left edge.
    local.fill_rect(5, 10, 4, 20, 0x40);
    local.fill_rect(5, 10, 5, 9, 0x40);
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(cells.attribute(r, c), 0x07);
    }
}

TEST(LocalScreen, SaveAndRestoreBringBackCellsShapeAndPosition) {
    BufferCells cells;
    LocalScreen local(cells);
    local.write_local(ansi_text(R"(\e[1;44mSTATUS\e[14;9HLast)"));
    cells.set_cursor_shape(0, 7);
    local.save_screen();
    // What a child program does meanwhile.
    local.fill_rect(1, 1, 25, 80, 0x07);
    local.write_local(ansi_text(R"(\e[1HPKUNZIP output)"));
    local.set_cursor(1, 1, false);
    local.restore_screen();
    EXPECT_EQ(row_text(cells, 1, 1, 6), "STATUS");
    // Bold adds 08h to the default 07h and the blue background adds 10h, which makes 1Fh.
    EXPECT_EQ(cells.attribute(1, 1), 0x1F);
    EXPECT_EQ(row_text(cells, 14, 9, 12), "Last");
    EXPECT_EQ(cells.cursor_start_line(), 0);
    EXPECT_EQ(cells.cursor_end_line(), 7);
    EXPECT_EQ(local.writer().row(), 14);
    EXPECT_EQ(local.writer().column(), 13);
    EXPECT_EQ(cells.cursor_row(), 13);
    EXPECT_EQ(cells.cursor_column(), 12);
}

TEST(LocalScreen, RestoreBeforeAnySaveDoesNothing) {
    BufferCells cells;
    LocalScreen local(cells);
    local.write_local("KEEP");
    local.restore_screen();
    EXPECT_EQ(row_text(cells, 1, 1, 4), "KEEP");
    EXPECT_EQ(local.writer().column(), 5);
}

TEST(LocalScreen, SetCursorMovesTheWriterAndShowsOrHides) {
    BufferCells cells;
    LocalScreen local(cells);
    local.set_cursor(18, 1, false);
    EXPECT_EQ(cells.cursor_row(), 17);
    EXPECT_EQ(cells.cursor_column(), 0);
    // Bit 20h in the start line hides the cursor on PC text adapters.
    EXPECT_NE(cells.cursor_start_line() & 0x20, 0);
    local.write_local("X");
    EXPECT_EQ(cells.character(18, 1), 'X');
    // Both numbers are out of range, so the cursor is held at row 25, column 80.
    local.set_cursor(30, 90, true);
    EXPECT_EQ(cells.cursor_row(), 24);
    EXPECT_EQ(cells.cursor_column(), 79);
    EXPECT_EQ(cells.cursor_start_line(), 6);
    // Without `visible` the shape stays.
    cells.set_cursor_shape(2, 5);
    local.set_cursor(3, 3);
    EXPECT_EQ(cells.cursor_start_line(), 2);
}

TEST(LocalScreen, ReadCharactersOfARow) {
    BufferCells cells;
    LocalScreen local(cells);
    local.write_local(ansi_text(R"(\e[3;78H\e[31mABC)"));
    EXPECT_EQ(local.read_characters(3, 77, 80), " ABC");
    // Column 99 is cut to 80, and row 0 is off the screen, so it gives an empty text.
    EXPECT_EQ(local.read_characters(3, 79, 99), "BC");
    EXPECT_EQ(local.read_characters(0, 1, 5), "");
}

TEST(LocalScreen, OnACgaEveryRectangleAndReadBackAccessWaitsForARetrace) {
    SnowyCells cells;
    LocalScreen local(cells);
    local.fill_rect(1, 1, 2, 3, 0x70);
    // One wait for each cell: 2 rows of 3 make 6, then 4 painted cells make 10, and 79 cells read
    // make 89.
    EXPECT_EQ(cells.waits, 6);
    local.paint_rect(5, 5, 5, 8, 0x70);
    EXPECT_EQ(cells.waits, 10);
    local.read_characters(1, 1, 79);
    EXPECT_EQ(cells.waits, 89);
    // The writer itself goes straight into the cells.
    local.write_local("text");
    EXPECT_EQ(cells.waits, 89);
}

}  // namespace
}  // namespace screen
