/*
 * Checks how one entry is looked up in the help text and how it is painted as a box on an 80 by 25
 * text screen. Lookup tests pass small texts to find_help_entry and compare the returned lines.
 * Painting tests hand the result of such a lookup to paint_help_entry through PaintedEntry, then
 * read characters and attributes back by row and column, both counted from 1. The limits applied
 * in the lookup, 17 lines of 76 characters, decide how far the painted box can reach.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/cp437.h"
#include "editor/help.h"
#include "tests/editor/screen_test_support.h"

namespace {

using editor::find_help_entry;
using editor::HelpEntry;
using editor_test::TextScreen;

// Entries 1 to 36 in order, each one line naming its item.
std::string numbered_help() {
    // Every header announces one line, so the text is 36 pairs of header and body. Numbers of one
    // and two digits are both present, which gives headers that begin alike, such as ITEM 3 and
    // ITEM 30 to 36.
    std::string text;
    for (int item = 1; item <= 36; ++item) {
        text += "ITEM " + std::to_string(item) + ",1\r\nThis is entry " + std::to_string(item) +
                ".\r\n";
    }
    return text;
}

TEST(FindHelpEntry, TakesTheFirstMatchingHeader) {
    const std::string text = numbered_help();
    for (int item : {1, 2, 3, 9, 20, 36}) {
        const HelpEntry entry = find_help_entry(text, item);
        ASSERT_TRUE(entry.found) << item;
        // Stops the test before lines[0] is read from an empty vector.
        ASSERT_EQ(entry.lines.size(), 1u);
        EXPECT_EQ(entry.lines[0], "This is entry " + std::to_string(item) + ".");
    }
    // Item 2 is not item 20, however the search runs.
    EXPECT_EQ(find_help_entry(text, 2).lines[0], "This is entry 2.");
}

TEST(FindHelpEntry, ItemsMissingFromTheText) {
    EXPECT_FALSE(find_help_entry("", 2).found);
    // 37 is one past the last entry, so the search runs through the whole text without a match.
    EXPECT_FALSE(find_help_entry(numbered_help(), 37).found);
    EXPECT_FALSE(find_help_entry("ITEM 4,2\r\nfour\r\n", 5).found);
    // A header without its comma has no line count to go by.
    EXPECT_FALSE(find_help_entry("ITEM 6\r\nsix\r\n", 6).found);
}

// One lookup: the label shown on failure, the help text, and the exact lines expected back. An
// empty list means the entry is found but has no lines, which is different from not being found.
struct CountCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// The count is taken from at most four characters after the comma. In "ITEM 5,00002" those are
// "0000", giving 0 lines, while " 2" and "1 No" give 2 and 1. A count that is no number also gives
// 0, and the entry still counts as found.
TEST(FindHelpEntry, CountsAndLines) {
    const std::string long_line(90, 'L');
    std::string many = "ITEM 7,20\r\n";
    for (int i = 1; i <= 20; ++i) many += "Line number " + std::to_string(i) + "\r\n";
    std::vector<std::string> first_17;
    for (int i = 1; i <= 17; ++i) first_17.push_back("Line number " + std::to_string(i));

    const std::vector<CountCase> cases = {
        {"count of 3",
         "ITEM 5,3\r\none line\r\nsecond\r\nthird line\r\nITEM 6,1\r\nx\r\n",
         {"one line", "second", "third line"}},
        {"blank before the count", "ITEM 5, 2\r\nfirst\r\nsecond\r\n", {"first", "second"}},
        {"count read from four characters only", "ITEM 5,00002\r\na\r\nb\r\nc\r\n", {}},
        {"count stops at the line end", "ITEM 5,2\r\nab\r\ncd\r\n", {"ab", "cd"}},
        {"not a number", "ITEM 5,x\r\nab\r\n", {}},
        {"text after the count on the header line",
         "ITEM 5,1 Node\r\nnode help\r\n",
         {"node help"}},
        {"empty lines", "ITEM 5,3\r\n\r\n\r\nlast\r\n", {"", "", "last"}},
        {"a file ending early gives empty lines", "ITEM 5,3\r\nonly one", {"only one", "", ""}},
        {"a line longer than 76 characters is cut at 76",
         "ITEM 5,1\r\n" + long_line + "\r\n",
         {std::string(76, 'L')}},
        {"an entry longer than 17 lines shows its first 17", many, first_17},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 20-line text is the only one that starts with ITEM 7; the other cases look up item
        // 5.
        const int item = c.text.find("ITEM 7") == 0 ? 7 : 5;
        const HelpEntry entry = find_help_entry(c.text, item);
        ASSERT_TRUE(entry.found);
        ASSERT_EQ(entry.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(entry.lines[i], c.lines[i]);
    }
}

// Paints an entry over a screen of blanks with attribute 0x07. The frame gets 0x71 and the inside
// 0x70, so a cell still holding 0x07 was not painted.
struct PaintedEntry {
    explicit PaintedEntry(const HelpEntry& entry) {
        editor_test::fill_with_marker(cells.data(), ' ', 0x07);
        editor::paint_help_entry(cells.data(), entry, 0x71, 0x70);
    }
    TextScreen screen() const { return TextScreen(cells.data()); }
    // 80 columns by 25 rows at two bytes a cell, character and attribute, make 4000. The
    // initializer runs before the constructor body, so the buffer has its full size when it is
    // filled.
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(4000);
};

// The top edge is fixed at row 7 and text starts at row 8, so the bottom edge falls on row 8 plus
// the line count: 8 + 3 = 11. Between the side edges at columns 2 and 79 lie 76 columns, the
// length at which lines are cut.
TEST(PaintHelpEntry, CountOfThreeFramesRows7To11AndPaintsRows8To10) {
    const std::string text = "ITEM 2,3\r\nLine A of the entry\r\n12345\r\n123456\r\n";
    const PaintedEntry painted(find_help_entry(text, 2));
    const TextScreen s = painted.screen();

    EXPECT_EQ(s.character(7, 2), cp437::double_vertical_top_left);
    EXPECT_EQ(s.character(7, 79), cp437::double_vertical_top_right);
    EXPECT_EQ(s.character(11, 2), cp437::double_vertical_bottom_left);
    EXPECT_EQ(s.character(11, 79), cp437::double_vertical_bottom_right);
    for (int column = 3; column <= 78; ++column) {
        EXPECT_EQ(s.character(7, column), cp437::single_horizontal);
        EXPECT_EQ(s.character(11, column), cp437::single_horizontal);
    }
    for (int column = 2; column <= 79; ++column) {
        EXPECT_EQ(s.attribute(7, column), 0x71) << column;
        EXPECT_EQ(s.attribute(11, column), 0x71) << column;
    }
    for (int row = 8; row <= 10; ++row) {
        EXPECT_EQ(s.character(row, 2), cp437::double_vertical);
        EXPECT_EQ(s.character(row, 79), cp437::double_vertical);
        EXPECT_EQ(s.attribute(row, 2), 0x71);
        EXPECT_EQ(s.attribute(row, 79), 0x71);
        for (int column = 3; column <= 78; ++column) EXPECT_EQ(s.attribute(row, column), 0x70);
    }
    // The line has 19 characters; the twentieth column read shows that the rest of the row is
    // blank.
    EXPECT_EQ(s.text(8, 3, 20), "Line A of the entry ");
    // A line of 5 characters leaves its row blank; one of 6 is shown.
    EXPECT_EQ(s.text(9, 3, 76), std::string(76, ' '));
    EXPECT_EQ(s.text(10, 3, 7), "123456 ");

    // Nothing else is touched.
    for (int row : {1, 6, 12, 25}) {
        EXPECT_EQ(s.text(row, 1, 80), std::string(80, ' ')) << row;
        for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.attribute(row, column), 0x07);
    }
    for (int row = 7; row <= 11; ++row) {
        EXPECT_EQ(s.attribute(row, 1), 0x07);
        EXPECT_EQ(s.attribute(row, 80), 0x07);
    }
}

// 30 announced lines are held to 17, which fill rows 8 to 24 and put the bottom edge on row 25.
// Without that limit the box would run off the screen.
TEST(PaintHelpEntry, LongestEntryEndsOnTheLastRow) {
    std::string text = "ITEM 9,30\r\n";
    for (int i = 1; i <= 30; ++i) text += std::string(80, char('a' + i % 26)) + "\r\n";
    const PaintedEntry painted(find_help_entry(text, 9));
    const TextScreen s = painted.screen();
    EXPECT_EQ(s.character(25, 2), cp437::double_vertical_bottom_left);
    EXPECT_EQ(s.character(25, 79), cp437::double_vertical_bottom_right);
    EXPECT_EQ(s.character(24, 79), cp437::double_vertical);  // cut lines stay inside the box
    EXPECT_EQ(s.text(24, 3, 76), std::string(76, char('a' + 17 % 26)));
    EXPECT_EQ(s.character(6, 2), ' ');
}

// With no lines the bottom edge follows the top directly, on row 8 + 0, and row 9 stays as it was.
TEST(PaintHelpEntry, EntryWithNoLinesIsAnEmptyBox) {
    const PaintedEntry painted(find_help_entry("ITEM 3,0\r\n", 3));
    const TextScreen s = painted.screen();
    EXPECT_EQ(s.character(7, 2), cp437::double_vertical_top_left);
    EXPECT_EQ(s.character(8, 2), cp437::double_vertical_bottom_left);
    EXPECT_EQ(s.character(9, 2), ' ');
}

}  // namespace
