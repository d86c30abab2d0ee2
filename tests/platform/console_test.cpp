/*
 * Feeds byte strings to the console of an emulated BIOS machine and compares the text cells,
 * attributes and cursor that result. Most escape sequences are rows of one table, and a single
 * loop runs each row on a machine of its own. The other tests cover what a row cannot express:
 * keys typed back, sequences split over several writes, a cursor moved by the BIOS, a monochrome
 * adapter and log files. Cell and cursor positions count from 0, while the sequences themselves
 * count from 1.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::cell_attribute;
using testing_bios::cells_text;
using testing_bios::make_machine;
using testing_bios::read_file;
using testing_bios::settings_for;
using testing_bios::TempFolder;

// A run of neighbouring cells in one row. Blanks at the end of the text are compared too, so "AB "
// also proves that nothing was drawn behind the B. The attribute, when given, must hold for each
// cell of the run.
struct Cells {
    int row, column;  // 0-based
    std::string text;
    int attribute;  // -1: not checked
};

// One input and the screen it must leave. The cursor is where the next character would go:
// "\x1b[5;10HX" puts X at row 4, column 9 and leaves the cursor at 4, 10. With an empty expected
// list the row checks the cursor alone.
struct ConsoleCase {
    const char* name;
    std::string input;
    std::vector<Cells> expected;
    int cursor_row, cursor_column;
};

const std::vector<ConsoleCase>& console_cases() {
    // ANSI and the adapter swap the red and blue bits: 31 is red and gives 4, 34 is blue and gives
    // 1. So 1;33;44 becomes 6 + 8 for bright yellow on 1 for blue, 0x1E. A row of moves traced:
    // 10;10 is (9, 9), two up gives 7, three right 12, one down 8, one left 11, hence 8, 11.
    // Wrapping happens as the last column is written, not at the next character, which is why Z in
    // the last cell has already scrolled to row 23.
    static const std::vector<ConsoleCase> cases = {
        {"text in grey on black", "AB", {{0, 0, "AB ", 0x07}}, 0, 2},
        {"CR LF", "AB\r\nC", {{0, 0, "AB", -1}, {1, 0, "C ", -1}}, 1, 1},
        {"LF keeps the column", "AB\nC", {{1, 2, "C", -1}}, 1, 3},
        {"BS moves back without erasing", "AB\bX", {{0, 0, "AX", -1}}, 0, 2},
        {"BS stops at column 1", "\b\bA", {{0, 0, "A", -1}}, 0, 1},
        {"TAB to the next stop of 8", "A\tB\tC", {{0, 0, "A       B       C", -1}}, 0, 17},
        {"cursor position", "\x1b[5;10HX", {{4, 9, "X", -1}}, 4, 10},
        {"cursor position with f", "\x1b[2;3fX", {{1, 2, "X", -1}}, 1, 3},
        {"home without parameters", "\x1b[5;10H\x1b[HX", {{0, 0, "X", -1}}, 0, 1},
        {"missing row parameter", "\x1b[;7HX", {{0, 6, "X", -1}}, 0, 7},
        {"position clamped to the screen", "\x1b[30;90f", {}, 24, 79},
        {"huge parameters clamped", "\x1b[99999999;99999999H", {}, 24, 79},
        {"moves", "\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[D", {}, 8, 11},
        {"moves by 1 when 0", "\x1b[10;10H\x1b[0A\x1b[0D", {}, 8, 8},
        {"moves stop at the top left", "\x1b[5;5H\x1b[99A\x1b[99D", {}, 0, 0},
        {"moves stop at the bottom right", "\x1b[99B\x1b[99C", {}, 24, 79},
        {"save and restore", "\x1b[3;4H\x1b[s\x1b[10;10H\x1b[uX", {{2, 3, "X", -1}}, 2, 4},
        {"bright yellow on blue", "\x1b[1;33;44mA", {{0, 0, "A", 0x1E}}, 0, 1},
        {"reset by 0 and by nothing",
         "\x1b[31mA\x1b[0mB\x1b[32mC\x1b[mD",
         {{0, 0, "A", 0x04}, {0, 1, "B", 0x07}, {0, 2, "C", 0x02}, {0, 3, "D", 0x07}},
         0,
         4},
        {"every ANSI colour",
         "\x1b[30;41mA\x1b[32;43mB\x1b[34;45mC\x1b[36;47mD",
         {{0, 0, "A", 0x40}, {0, 1, "B", 0x62}, {0, 2, "C", 0x51}, {0, 3, "D", 0x73}},
         0,
         4},
        {"blink and reverse",
         "\x1b[5;7mA\x1b[27;25mB",
         {{0, 0, "A", 0xF0}, {0, 1, "B", 0x07}},
         0,
         2},
        {"bright off", "\x1b[1;37mA\x1b[22mB", {{0, 0, "A", 0x0F}, {0, 1, "B", 0x07}}, 0, 2},
        {"hidden", "\x1b[8;32;44mA", {{0, 0, "A", 0x11}}, 0, 1},
        {"default colours", "\x1b[31;42m\x1b[39;49mA", {{0, 0, "A", 0x07}}, 0, 1},
        {"colours stay across lines", "\x1b[36mA\r\nB", {{1, 0, "B", 0x03}}, 1, 1},
        {"erase the screen in the current colours",
         "XYZ\x1b[5;5H\x1b[44m\x1b[2J",
         {{0, 0, "   ", 0x17}, {24, 77, "   ", 0x17}},
         0,
         0},
        {"erase from the cursor",
         "ABCDE\r\nFGH\x1b[1;3H\x1b[J",
         {{0, 0, "AB   ", -1}, {1, 0, "   ", -1}},
         0,
         2},
        {"erase up to the cursor",
         "ABCDE\r\nFGH\x1b[2;2H\x1b[1J",
         {{0, 0, "     ", -1}, {1, 0, "  H", -1}},
         1,
         1},
        {"erase to the end of the line",
         "ABCDE\r\nFG\x1b[1;3H\x1b[K",
         {{0, 0, "AB   ", -1}, {1, 0, "FG", -1}},
         0,
         2},
        {"erase to the start of the line", "ABCDE\x1b[1;3H\x1b[1K", {{0, 0, "   DE", -1}}, 0, 2},
        {"erase the line", "ABCDE\x1b[1;3H\x1b[2K", {{0, 0, "     ", -1}}, 0, 2},
        {"the last column wraps", "\x1b[1;80HAB", {{0, 79, "A", -1}, {1, 0, "B", -1}}, 1, 1},
        {"a line feed on the bottom row scrolls",
         "TOP\r\nSECOND\x1b[25;1HLAST\nX",
         {{0, 0, "SECOND", -1}, {23, 0, "LAST", -1}, {24, 0, "    X", -1}},
         24,
         5},
        {"the new row takes the current colours",
         "\x1b[25;1H\x1b[41m\n",
         {{24, 0, "  ", 0x47}, {23, 0, " ", 0x07}},
         24,
         0},
        {"the last cell wraps and scrolls", "\x1b[25;80HZ", {{23, 79, "Z", -1}}, 24, 0},
        {"modes and key reassignment are swallowed",
         "\x1b[=7h\x1b[?25lA\x1b[0;59;\"dir\";13pB\x1b[=3l",
         {{0, 0, "AB ", -1}},
         0,
         2},
        {"unknown sequences are swallowed", "\x1b[5nA\x1b[2ZB", {{0, 0, "AB ", -1}}, 0, 2},
        {"ESC without [ is dropped",
         "\x1b"
         "XA",
         {{0, 0, "XA", -1}},
         0,
         2},
        {"ESC cuts a sequence off", "\x1b[12\x1b[2;2HA", {{1, 1, "A", -1}}, 1, 2},
        {"control codes without a meaning are glyphs",
         "\x01\x1a\x7f\xc9\xcd",
         {{0, 0, "\x01\x1a\x7f\xc9\xcd", 0x07}},
         0,
         5},
        {"a NUL byte is a glyph",
         std::string("A\0B", 3),
         {{0, 0, std::string("A\0B", 3), -1}},
         0,
         3},
    };
    return cases;
}

TEST(Console, SequencesAsATable) {
    for (const ConsoleCase& c : console_cases()) {
        SCOPED_TRACE(c.name);
        // A new folder and machine for each row keep colours, cursor and a half-read sequence from
        // reaching the next row.
        TempFolder folder;
        auto machine = make_machine(settings_for(folder, {{"DOS_TIMER_SPEED", "2000"}}));
        machine->console().write(c.input);
        for (const Cells& cells : c.expected) {
            // The length comes from size(), so the row with a NUL byte compares all three of its
            // cells.
            EXPECT_EQ(cells_text(*machine, cells.row, cells.column, int(cells.text.size())),
                      cells.text)
                << "at " << cells.row << "," << cells.column;
            if (cells.attribute >= 0) {
                for (int i = 0; i < int(cells.text.size()); ++i) {
                    EXPECT_EQ(cell_attribute(*machine, cells.row, cells.column + i),
                              cells.attribute)
                        << "at " << cells.row << "," << cells.column + i;
                }
            }
        }
        // The cursor is read from the video BIOS, which shows that the console moves the real
        // cursor and not a private one.
        EXPECT_EQ(machine->video().cursor_row(), c.cursor_row);
        EXPECT_EQ(machine->video().cursor_column(), c.cursor_column);
    }
}

TEST(Console, ACursorPositionReportIsTypedIntoTheKeyboard) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    // Position 7;12 is row 6, column 11 on the screen. The report counts from 1 again and pads the
    // row to two digits.
    machine->console().write("\x1b[7;12H\x1b[6n");
    std::string typed;
    // The report is nine keys long: ESC, [, 07, ;, 12, R and the closing carriage return.
    for (int i = 0; i < 9; ++i) typed += char(machine->keyboard().read_key().character);
    EXPECT_EQ(typed, "\x1b[07;12R\r");
    EXPECT_EQ(cells_text(*machine, 6, 11, 1), " ") << "nothing is drawn";
}

TEST(Console, ASequenceSplitAcrossWritesStillWorks) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    // The parser has to keep its state and the digits read so far between calls. The pieces join
    // to 1;31, bright red, which is 4 + 8 = 0x0C.
    machine->console().write("\x1b[1;");
    machine->console().write("31");
    machine->console().write("mR");
    EXPECT_EQ(cells_text(*machine, 0, 0, 1), "R");
    EXPECT_EQ(cell_attribute(*machine, 0, 0), 0x0C);
}

TEST(Console, WritesAtTheBiosCursor) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    // The cursor is moved behind the console's back, so the text lands at column 40 only if write
    // starts from the BIOS position. Four characters later it stands at 44.
    machine->video().set_cursor(12, 40);
    machine->console().write("Here");
    EXPECT_EQ(cells_text(*machine, 12, 40, 4), "Here");
    EXPECT_EQ(machine->video().cursor_column(), 44);
}

TEST(Console, UnderlineOnAMonochromeAdapter) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", "mda"}}));
    // Underline gives attribute 1 and bright adds 8 to it, 0x09. The 0 in front of the 7 drops
    // both before reverse is switched on, so R gets plain 0x70.
    machine->console().write("\x1b[4mU\x1b[1mB\x1b[0;7mR");
    // Text memory at B000 confirms that the setting really selected the monochrome adapter,
    // without which the attributes below would mean colours.
    EXPECT_EQ(machine->video().text_segment(), 0xB000);
    EXPECT_EQ(cell_attribute(*machine, 0, 0), 0x01);
    EXPECT_EQ(cell_attribute(*machine, 0, 1), 0x09);
    EXPECT_EQ(cell_attribute(*machine, 0, 2), 0x70);
}

TEST(Console, BelSoundsTheSpeaker) {
    TempFolder folder;
    const std::string tones = folder.file("tones.log");
    auto machine = make_machine(
        settings_for(folder, {{"DOS_SPEAKER_LOG", tones}, {"DOS_TIMER_SPEED", "2000"}}));
    machine->console().write("A\aB\a");
    // BEL takes up no cell: B stands right behind A.
    EXPECT_EQ(cells_text(*machine, 0, 0, 3), "AB ");
    // Two bells give two equal lines. The log is read while the machine still exists, so it must
    // be written out by then and not at destruction.
    EXPECT_EQ(read_file(tones), "896 9\n896 9\n");
}

TEST(Console, EveryByteGoesToTheConsoleLog) {
    TempFolder folder;
    const std::string log = folder.file("console.log");
    auto machine = make_machine(settings_for(folder, {{"DOS_CONSOLE_LOG", log}}));
    const std::string first = "\x1b[2J\x1b[1;33mHello\r\n";
    // The length is given because the text starts with a NUL byte and would otherwise be empty. It
    // ends inside a sequence, which must be logged although nothing can be drawn from it yet.
    const std::string second("\x00\xff\x1b[", 4);
    machine->console().write(first);
    machine->console().write(second);
    EXPECT_EQ(read_file(log), first + second);
}

}  // namespace
