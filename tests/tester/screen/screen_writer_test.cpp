/*
 * Runs a table of texts through a ScreenWriter on a recording cell buffer and compares the cursor,
 * characters and attributes that result. The single parameterised test builds a fresh buffer and
 * writer for its case, sets the colour mode, passes the texts through ansi_text and writes them
 * one by one, then reads the cells back. Tests after the table cover what it cannot express: the
 * starting state, reset, a window smaller than the screen and the change count. Writer positions
 * count from 1, while the hardware cursor in the buffer counts from 0.
 */
#include "tester/screen/screen_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tester/screen/screen_test_support.h"

namespace screen {
namespace {

using testing::ansi_text;
using testing::row_text;

// Characters expected from (row, column) on, all in one attribute (-1: any attribute).
struct Span {
    int row;
    int column;
    std::string text;
    // Background in bits 4 to 6, foreground in the low bits, 0x08 for bright and 0x80 for blink.
    // ANSI and PC colour numbers differ: red is 31 in a sequence but 4 here, blue is 34 but 1. So
    // "5;34;47" gives 0x80 + 0x70 + 0x01 = 0xF1.
    int attribute = 0x07;
};

struct WriterCase {
    const char* name;
    // Separate entries become separate write calls, so a sequence split over two of them passes
    // only if the writer keeps its half-read state between calls.
    std::vector<std::string> texts;  // written one after the other
    // Counts from 1 and is the position after the last text, including any wrap: a character put
    // in column 80 leaves the cursor in column 1 of the next row at once, not when the next
    // character comes.
    int row;                         // cursor afterwards
    int column;
    // May be empty, and then the case checks the cursor alone. Blanks at the end of a span's text
    // matter: "AB " also proves that nothing was written in column 3.
    std::vector<Span> spans;
    bool colour_mode = true;
};

// The bright fix-up cases expect 0x08 to be added when foreground and background end up equal:
// "34;44" would be 0x11, invisible text, and becomes 0x19. It is judged after the whole sequence,
// so "34;44;41" stays 0x41. The huge m value is 2 to the power 32 plus 30; cut to 32 bits it would
// select black on black and show as 0x08 instead of the expected 0x07. The pair with 16 and 17
// parameters differs by a single leading 0, which pushes the 31 past the limit.
const std::vector<WriterCase> writer_cases = {
    {"plain text", {"AB"}, 1, 3, {{1, 1, "AB "}}},
    {"cursor up stops at the top row", {R"(\e[5AX)"}, 1, 2, {{1, 1, "X"}}},
    {"cursor down stops at the bottom row", {R"(\e[10;10H\e[99BX)"}, 25, 11, {{25, 10, "X"}}},
    {"cursor right stops at column 80", {R"(\e[3;1H\e[100CX)"}, 4, 1, {{3, 80, "X"}}},
    {"cursor left stops at column 1", {R"(\e[5;5H\e[9DX)"}, 5, 2, {{5, 1, "X"}}},
    {"moves never scroll", {R"(TOP\e[25;1H\e[5B)"}, 25, 1, {{1, 1, "TOP"}}},
    {"line feed on the bottom row scrolls",
     {R"(TOP\r\nSECOND\e[25;1HBOT\n)"},
     25,
     4,
     {{1, 1, "SECOND"}, {24, 1, "BOT"}, {25, 1, "   "}}},
    {"line feed keeps the column", {"AB\nC"}, 2, 4, {{1, 1, "AB"}, {2, 1, "  C"}}},
    {"wrap after column 80", {R"(\e[1;80HXY)"}, 2, 2, {{1, 80, "X"}, {2, 1, "Y"}}},
    {"wrap on the bottom row scrolls",
     {R"(TOP\e[25;80HXY)"},
     25,
     2,
     {{1, 1, "   "}, {24, 80, "X"}, {25, 1, "Y "}}},
    {"a full bottom row scrolls at once",
     {R"(\e[25;1H)" + std::string(80, 'Z')},
     25,
     1,
     {{24, 1, std::string(80, 'Z')}, {25, 1, " "}}},
    {"scrolling blanks the new row in the current attribute",
     {R"(\e[25;1H\e[44m\n)"},
     25,
     1,
     {{25, 1, "  ", 0x17}, {24, 1, " ", 0x07}}},
    {"tab to column 9", {"\tA"}, 1, 10, {{1, 1, "        A"}}},
    {"tab from a stop goes to the next", {R"(\e[1;9H\tB)"}, 1, 18, {{1, 17, "B"}}},
    {"tab past the last stop stops at column 80", {R"(\e[1;75H\tC)"}, 2, 1, {{1, 80, "C"}}},
    {"tab at column 80 stays", {R"(\e[1;80H\t)"}, 1, 80, {}},
    {"backspace at column 1 stays", {"\bA"}, 1, 2, {{1, 1, "A"}}},
    {"backspace never goes to the row above", {"\r\n\b\bA"}, 2, 2, {{2, 1, "A"}, {1, 80, " "}}},
    {"backspace overwrites", {"AB\bC"}, 1, 3, {{1, 1, "AC"}}},
    {"form feed clears in the default attribute and homes",
     {R"(\e[1;31;44mXYZ\e[9;9HW\fQ)"},
     1,
     2,
     {{1, 1, "Q  ", 0x07}, {9, 9, " ", 0x07}, {25, 80, " ", 0x07}}},
    {"J clears in the current attribute",
     {R"(ABC\e[9;9H\e[44m\e[2J)"},
     1,
     1,
     {{1, 1, "   ", 0x17}, {25, 80, " ", 0x17}}},
    {"J without a parameter also clears all", {R"(ABC\e[5;5H\e[J)"}, 1, 1, {{1, 1, "   "}}},
    {"K blanks to the end of the row in the current attribute",
     {R"(ABCDEF\r\nGH\e[1;3H\e[41m\e[K)"},
     1,
     3,
     {{1, 1, "AB", 0x07}, {1, 3, std::string(78, ' '), 0x47}, {2, 1, "GH", 0x07}}},
    {"s and u", {R"(\e[5;10H\e[s\e[20;30HY\e[uX)"}, 5, 11, {{5, 10, "X"}, {20, 30, "Y"}}},
    {"u before any s goes home", {R"(\e[7;7H\e[uX)"}, 1, 2, {{1, 1, "X"}}},
    {"m 30 black", {R"(\e[30;47mA)"}, 1, 2, {{1, 1, "A", 0x70}}},
    {"m 31 red", {R"(\e[31mA)"}, 1, 2, {{1, 1, "A", 0x04}}},
    {"m 32 green", {R"(\e[32mA)"}, 1, 2, {{1, 1, "A", 0x02}}},
    {"m 33 yellow is brown", {R"(\e[33mA)"}, 1, 2, {{1, 1, "A", 0x06}}},
    {"m 34 blue", {R"(\e[34mA)"}, 1, 2, {{1, 1, "A", 0x01}}},
    {"m 35 magenta", {R"(\e[35mA)"}, 1, 2, {{1, 1, "A", 0x05}}},
    {"m 36 cyan", {R"(\e[36mA)"}, 1, 2, {{1, 1, "A", 0x03}}},
    {"m 37 white", {R"(\e[31m\e[37mA)"}, 1, 2, {{1, 1, "A", 0x07}}},
    {"m 40 black background", {R"(\e[44m\e[40mA)"}, 1, 2, {{1, 1, "A", 0x07}}},
    {"m 41 to 47 backgrounds",
     {R"(\e[41mR\e[42mG\e[43mY\e[44mB\e[45mM\e[46mC\e[47;30mW)"},
     1,
     8,
     {{1, 1, "R", 0x47},
      {1, 2, "G", 0x27},
      {1, 3, "Y", 0x67},
      {1, 4, "B", 0x17},
      {1, 5, "M", 0x57},
      {1, 6, "C", 0x37},
      {1, 7, "W", 0x70}}},
    {"m 1 bright", {R"(\e[1;32mA)"}, 1, 2, {{1, 1, "A", 0x0A}}},
    {"m bright stays when the colour changes", {R"(\e[1;31m\e[32mA)"}, 1, 2, {{1, 1, "A", 0x0A}}},
    {"m 5 blink", {R"(\e[5;34;47mA)"}, 1, 2, {{1, 1, "A", 0xF1}}},
    {"m 0 back to the default", {R"(\e[1;5;31;44m\e[0mA)"}, 1, 2, {{1, 1, "A", 0x07}}},
    {"m without parameters is 0", {R"(\e[1;31;44m\e[mA)"}, 1, 2, {{1, 1, "A", 0x07}}},
    {"m 0 inside a list", {R"(\e[1;31;0;32mA)"}, 1, 2, {{1, 1, "A", 0x02}}},
    {"m other values are ignored", {R"(\e[4;7;8;38;48;31;90mA)"}, 1, 2, {{1, 1, "A", 0x04}}},
    {"bright fix-up black on black", {R"(\e[0;30;40mA)"}, 1, 2, {{1, 1, "A", 0x08}}},
    {"bright fix-up blue on blue", {R"(\e[34;44mA)"}, 1, 2, {{1, 1, "A", 0x19}}},
    {"bright fix-up white on white", {R"(\e[0;37;47mA)"}, 1, 2, {{1, 1, "A", 0x7F}}},
    {"bright fix-up across two sequences", {R"(\e[44m\e[34mA)"}, 1, 2, {{1, 1, "A", 0x19}}},
    {"bright fix-up looks at the end result only", {R"(\e[34;44;41mA)"}, 1, 2, {{1, 1, "A", 0x41}}},
    {"bright fix-up keeps blink", {R"(\e[5;31;41mA)"}, 1, 2, {{1, 1, "A", 0xCC}}},
    {"colour mode off ignores m",
     {R"(\e[1;31;44mA\e[0;30;40mB)"},
     1,
     3,
     {{1, 1, "AB", 0x07}},
     false},
    {"colour mode off still clears and erases in attribute 7",
     {R"(\e[41mXY\e[1;1H\e[K\e[5;5H\e[2J)"},
     1,
     1,
     {{1, 1, std::string(80, ' '), 0x07}},
     false},
    {"unknown final n does nothing", {R"(A\e[6nB)"}, 1, 3, {{1, 1, "AB "}}},
    {"unknown final with parameters does not move", {R"(\e[2;3zC)"}, 1, 2, {{1, 1, "C"}}},
    {"a control character ends a sequence without effect",
     {R"(AB\e[1;3\rC)"},
     1,
     4,
     {{1, 1, "ABC"}}},
    {"a byte above 7Eh ends a sequence without effect",
     {"AB\x1b[2\xdb"
      "C"},
     1,
     4,
     {{1, 1, "ABC"}}},
    {"cut-off sequence finished by the next text", {R"(\e[1;3)", "1mX"}, 1, 2, {{1, 1, "X", 0x0C}}},
    {"cut-off after ESC", {R"(\e)", "[5CX"}, 1, 7, {{1, 6, "X"}}},
    {"cut-off in three pieces", {R"(AB\e[)", "2;", "4HZ"}, 2, 5, {{2, 4, "Z"}, {1, 1, "AB"}}},
    {"huge move", {R"(\e[3;1H\e[99999999999CX)"}, 4, 1, {{3, 80, "X"}}},
    {"huge m value does not wrap to 30", {R"(\e[4294967326mA)"}, 1, 2, {{1, 1, "A", 0x07}}},
    {"missing row", {R"(\e[;5HA)"}, 1, 6, {{1, 5, "A"}}},
    {"missing column", {R"(\e[3;HA)"}, 3, 2, {{3, 1, "A"}}},
    {"H without parameters goes home", {R"(\e[9;9H\e[HA)"}, 1, 2, {{1, 1, "A"}}},
    {"f as H", {R"(\e[4;6fA)"}, 4, 7, {{4, 6, "A"}}},
    {"move without a count moves one", {R"(\e[CA)"}, 1, 3, {{1, 1, " A"}}},
    {"move by 0 moves one", {R"(\e[5;5H\e[0AX)"}, 4, 6, {{4, 5, "X"}}},
    {"17th parameter is dropped",
     {R"(\e[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA)"},
     1,
     2,
     {{1, 1, "A", 0x07}}},
    {"16th parameter counts",
     {R"(\e[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA)"},
     1,
     2,
     {{1, 1, "A", 0x04}}},
    {"ESC not followed by [ takes one character", {R"(A\eMB)"}, 1, 3, {{1, 1, "AB "}}},
    {"ESC then ESC starts again", {R"(\e\e[31mA)"}, 1, 2, {{1, 1, "A", 0x04}}},
    {"ESC inside a sequence starts again", {R"(\e[5\e[2CA)"}, 1, 4, {{1, 1, "  A"}}},
    {"question mark after ESC [", {R"(\e[?7hA)"}, 1, 2, {{1, 1, "A "}}},
    {"equals sign after ESC [", {R"(\e[=3hA)"}, 1, 2, {{1, 1, "A "}}},
    {"private marker with a known final does nothing", {R"(\e[?5;5HA)"}, 1, 2, {{1, 1, "A"}}},
    {"intermediate byte makes the sequence unknown", {R"(\e[ 5CA)"}, 1, 2, {{1, 1, "A"}}},
    {"H with 0", {R"(\e[9;9H\e[0;0HA)"}, 1, 2, {{1, 1, "A"}}},
    {"H past the window", {R"(\e[99;99H)"}, 25, 80, {}},
    {"H past the last row only", {R"(\e[30;5HA)"}, 25, 6, {{25, 5, "A"}}},
    {"BEL writes nothing", {"A\aB"}, 1, 3, {{1, 1, "AB "}}},
    {"other control bytes are characters",
     {"\x01\x7f\xdb\x1a"},
     1,
     5,
     {{1, 1, "\x01\x7f\xdb\x1a"}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriterCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

// Holds no state, because the buffer and writer are made inside the test body and nothing carries
// over from one case to the next.
class ScreenWriterTable : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ScreenWriterTable, CursorAndCells) {
    const WriterCase& c = GetParam();
    BufferCells cells;
    ScreenWriter writer(cells);
    // Must come before the texts, since the mode decides whether their m sequences have an effect
    // at the time they are written.
    writer.set_colour_mode(c.colour_mode);
    // The escapes are translated piece by piece, so an entry holding only "\e" becomes a lone ESC
    // and really ends in the middle of a sequence.
    for (const std::string& text : c.texts) writer.write(ansi_text(text));
    EXPECT_EQ(writer.row(), c.row);
    EXPECT_EQ(writer.column(), c.column);
    // The hardware cursor follows the writer's.
    EXPECT_EQ(cells.cursor_row(), c.row - 1);
    EXPECT_EQ(cells.cursor_column(), c.column - 1);
    for (const Span& s : c.spans) {
        // Inclusive: "AB " from column 1 gives 1 + 3 - 1 = 3. A span therefore has to fit in its
        // row, as nothing here carries it on to the next one.
        const int last = s.column + int(s.text.size()) - 1;
        EXPECT_EQ(row_text(cells, s.row, s.column, last), s.text) << "row " << s.row;
        if (s.attribute < 0) continue;
        // Checked cell by cell so that a failure names the column, which matters for spans as long
        // as a whole row.
        for (int col = s.column; col <= last; ++col) {
            EXPECT_EQ(cells.attribute(s.row, col), s.attribute)
                << "row " << s.row << " column " << col;
        }
    }
}

// GoogleTest accepts only letters, digits and underscores here and needs distinct names. Other
// characters become underscores one for one, "tab to column 9" giving "tab_to_column_9", so two
// cases must differ in more than punctuation.
std::string case_name(const ::testing::TestParamInfo<WriterCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        // The cast is needed because isalnum is undefined for negative values other than EOF,
        // which a signed char can hold.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

// The generated tests are named like Inputs/ScreenWriterTable.CursorAndCells/plain_text, which is
// the form a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Inputs, ScreenWriterTable, ::testing::ValuesIn(writer_cases), case_name);

TEST(ScreenWriter, StartsAtTheHardwareCursorInAttribute7) {
    BufferCells cells;
    // Placed before the writer is built, because the constructor is what picks the position up.
    // Row 4 and column 9 from 0 are row 5 and column 10 for the writer.
    cells.place_cursor(4, 9);
    ScreenWriter writer(cells);
    EXPECT_EQ(writer.row(), 5);
    EXPECT_EQ(writer.column(), 10);
    EXPECT_EQ(writer.attribute(), 0x07);
    EXPECT_EQ(writer.default_attribute(), 0x07);
    EXPECT_TRUE(writer.colour_mode());
}

TEST(ScreenWriter, ResetForgetsAPendingSequenceAndTheColour) {
    BufferCells cells;
    ScreenWriter writer(cells);
    // Leaves two things for reset to drop: the red foreground and the unfinished "\e[1;".
    writer.write(ansi_text(R"(\e[31mA\e[1;)"));
    writer.set_colour_mode(false);
    writer.reset();
    writer.write("5mB");
    // Had the pending sequence survived, "5m" would have completed it and only "AB" would show.
    // The A and the cursor's place after it also prove that reset neither clears nor homes.
    EXPECT_EQ(row_text(cells, 1, 1, 4), "A5mB");
    EXPECT_EQ(cells.attribute(1, 2), 0x07);
    EXPECT_TRUE(writer.colour_mode());
}

TEST(ScreenWriter, WindowClipsMovesAndScrollsOnlyItsOwnRows) {
    BufferCells cells;
    ScreenWriter writer(cells);
    writer.write("OUTSIDE");
    // Top, left, bottom and right in screen positions, all inclusive: 3 rows of 10 columns.
    // Setting the window also homes the cursor to its first cell.
    writer.set_window(3, 11, 5, 20);
    EXPECT_EQ(writer.row(), 1);
    EXPECT_EQ(writer.column(), 1);
    // Positions are relative to the window; 0123456789 fills its width and wraps.
    writer.write(ansi_text(R"(\e[9;99H)"));
    // Row 9 and column 99 are clipped to 3 and 10. On the screen that is row 5, column 20, which
    // the hardware cursor holds as 4 and 19.
    EXPECT_EQ(writer.row(), 3);
    EXPECT_EQ(writer.column(), 10);
    EXPECT_EQ(cells.cursor_row(), 4);
    EXPECT_EQ(cells.cursor_column(), 19);
    writer.write(ansi_text(R"(\e[1;1H0123456789W)"));
    EXPECT_EQ(row_text(cells, 3, 11, 20), "0123456789");
    // The tenth digit fills the window's width, so W wraps to window row 2, column 1, which is
    // screen row 4, column 11.
    EXPECT_EQ(cells.character(4, 11), 'W');
    // Two line feeds from the window's bottom row scroll it twice; rows outside stay.
    writer.write(ansi_text(R"(\e[3;1HL\n\n)"));
    // L was written on screen row 5, and the two scrolls carried it to 4 and then 3. The rows that
    // came in below are blank, and the column stays 2 because a line feed does not return it.
    EXPECT_EQ(cells.character(3, 11), 'L');
    EXPECT_EQ(row_text(cells, 4, 11, 20), "          ");
    EXPECT_EQ(row_text(cells, 1, 1, 7), "OUTSIDE");
    EXPECT_EQ(writer.row(), 3);
    EXPECT_EQ(writer.column(), 2);
    // J clears only the window.
    writer.write(ansi_text(R"(\e[2J)"));
    EXPECT_EQ(cells.character(3, 11), ' ');
    EXPECT_EQ(row_text(cells, 1, 1, 7), "OUTSIDE");
}

TEST(ScreenWriter, EveryWriteMarksTheCellsChanged) {
    BufferCells cells;
    ScreenWriter writer(cells);
    writer.write("A");
    writer.write("B");
    // One count per write call here, so the number also shows that a call does not report its
    // change twice.
    EXPECT_EQ(cells.changes(), 2);
}

}  // namespace
}  // namespace screen
