/*
 * Draws the lines from frame_lines through a ScreenWriter and compares the resulting screen with a
 * separately kept table of expected characters and attributes. The colour and non-colour frames
 * are checked after a clear; the last test looks at the raw lines and writes them without a clear,
 * to see which cells they leave alone. The lines carry no CR LF of their own, so whoever writes
 * them has to add it.
 */
#include "tester/screen/status_frame.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tester/screen/screen_writer.h"
#include "tests/tester/screen/frame_expectation.h"
#include "tests/tester/screen/screen_test_support.h"

namespace screen {
namespace {

using namespace screen::testing;

void draw(ScreenWriter& writer, bool colour) {
    writer.write("\f");
    // The CR LF belongs to the layout: lines from the fourth on begin with moves relative to the
    // place where it leaves the cursor.
    for (const std::string& line : frame_lines(colour)) writer.write(line + "\r\n");
}

// Guards the expectation itself: 0 counts as a column the table did not name, so 0x00 cannot serve
// as an expected attribute.
TEST(StatusFrame, TheTableNamesEveryColumnOfEveryRow) {
    for (int r = 0; r < 17; ++r) {
        const auto attributes = attributes_of(expected_attributes[r]);
        for (int c = 0; c < 80; ++c)
            ASSERT_NE(attributes[c], 0) << "row " << r + 1 << " column " << c + 1;
    }
}

TEST(StatusFrame, ColourFrameCellByCell) {
    BufferCells cells;
    ScreenWriter writer(cells);
    draw(writer, true);
    EXPECT_TRUE(frame_characters_shown(cells, true));
    EXPECT_TRUE(colour_attributes_shown(cells));
    // Nothing below the frame, and the cursor at the start of row 18.
    for (int r = 18; r <= 25; ++r) {
        EXPECT_EQ(row_text(cells, r), std::string(80, ' '));
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(cells.attribute(r, c), 0x07);
    }
    EXPECT_EQ(writer.row(), 18);
    EXPECT_EQ(writer.column(), 1);
    // The frame leaves the default attribute for what follows it.
    EXPECT_EQ(writer.attribute(), 0x07);
}

TEST(StatusFrame, NonColourFrameHasTheLogoChangesAndOnlyAttribute07) {
    BufferCells cells;
    ScreenWriter writer(cells);
    // Set before drawing, so that m sequences are ignored and the cells keep 0x07.
    writer.set_colour_mode(false);
    draw(writer, false);
    EXPECT_TRUE(frame_characters_shown(cells, false));
    EXPECT_TRUE(mono_attributes_shown(cells, false));
}

TEST(StatusFrame, LinesPositionThemselvesAndLeaveColumn80OfTheLogoRowsAlone) {
    const auto lines = frame_lines(true);
    EXPECT_EQ(lines[0].rfind(ansi_text(R"(\e[30C)"), 0), 0u);
    EXPECT_EQ(lines[1].rfind(ansi_text(R"(\e[30C)"), 0), 0u);
    EXPECT_NE(lines[2].rfind(ansi_text(R"(\e[A)"), 0), 0u);
    EXPECT_NE(lines[2].rfind(ansi_text(R"(\e[30C)"), 0), 0u);
    // A result of 0 from rfind with start 0 means "begins with". From column 1, one up and 79
    // right lands in column 80 of the row above, and a character written there wraps back to
    // column 1.
    for (int r = 3; r < 17; ++r) EXPECT_EQ(lines[r].rfind(ansi_text(R"(\e[A\e[79C)"), 0), 0u) << r;
    for (const std::string& line : lines) EXPECT_EQ(line.find("\r\n"), std::string::npos);
    // Column 80 of rows 1 and 2 keeps what was there.
    BufferCells cells;
    ScreenWriter writer(cells);
    // Goes home without clearing. The form feed in draw would erase the two marks, so the lines
    // are written directly here.
    writer.write(ansi_text(R"(\e[1;80HZ\e[2;80HZ\e[1;1H)"));
    for (const std::string& line : lines) writer.write(line + "\r\n");
    EXPECT_EQ(cells.character(1, 80), 'Z');
    EXPECT_EQ(cells.character(2, 80), 'Z');
}

}  // namespace
}  // namespace screen
