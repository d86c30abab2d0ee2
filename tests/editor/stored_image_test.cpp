/*
 * Checks how a coded text image is unpacked into character and attribute cells of video memory,
 * which segment goes with a video mode, and when a wait for retrace ends. A helper puts a six-byte
 * header before the code bytes, and a table pairs each image with the cells it should change. The
 * painting test fills memory with a known pattern, paints and compares cell by cell, so stray
 * writes show as well as absent ones.
 */
#include "editor/stored_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/machine.h"

namespace {

constexpr std::uint16_t segment = 0xB800;
// Cells checked for "left as it was": the screen and a little beyond it.
constexpr int checked_cells = 2100;
constexpr std::uint8_t old_character = '.';
constexpr std::uint8_t old_attribute = 0x5A;

// The header holds the width, 25 and the length as words, low byte first, and the code bytes
// follow. A negative length means the real data size. Passing another one lets the header disagree
// with the data, such as 2 for three bytes, or 500 (F4h, 01h) for two.
std::vector<std::uint8_t> make_image(const std::vector<std::uint8_t>& data, int width = 80,
                                     int length = -1) {
    if (length < 0) length = int(data.size());
    std::vector<std::uint8_t> image(6 + data.size());
    image[0] = std::uint8_t(width);
    image[1] = std::uint8_t(width >> 8);
    image[2] = 25;
    image[4] = std::uint8_t(length);
    image[5] = std::uint8_t(length >> 8);
    std::copy(data.begin(), data.end(), image.begin() + 6);
    return image;
}

// The members stand in the order of the bytes in memory: the character at the even offset, its
// attribute right after it.
struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

struct DecodeCase {
    const char* name;
    std::vector<std::uint8_t> image;
    std::map<int, Cell> cells;  // cell index -> what it must hold; every other cell is unchanged
};

const std::vector<DecodeCase>& decode_cases() {
    static const std::vector<DecodeCase> cases = {
        {"foreground then background", make_image({0x0E, 0x11, 'A'}), {{0, {'A', 0x1E}}}},
        {"background keeps foreground and blink",
         make_image({0x1B, 0x0F, 0x17, 0x13, 'B'}),
         {{0, {'B', 0xBF}}}},
        {"foreground keeps background and blink",
         make_image({0x1B, 0x14, 0x03, 0x0A, 'C'}),
         {{0, {'C', 0xCA}}}},
        {"attribute starts at 00h", make_image({'D'}), {{0, {'D', 0x00}}}},
        {"blink toggles",
         make_image({0x07, 0x1B, 'a', 0x1B, 'b'}),
         {{0, {'a', 0x87}}, {1, {'b', 0x07}}}},
        {"next row steps 160 bytes with width 40",
         make_image({'x', 0x18, 'y', 0x18, 0x18, 'z'}, 40),
         {{0, {'x', 0}}, {80, {'y', 0}}, {240, {'z', 0}}}},
        {"next row steps 160 bytes with width 132", make_image({0x18, 'y'}, 132), {{80, {'y', 0}}}},
        {"next row after a full row goes to the row below it", make_image({0x19, 79, 0x18, 'z'}),
         [] {
             std::map<int, Cell> m;
             // Operand 79 stands for 80 blanks, cells 0 to 79. The next-row code counts from the
             // start of the row being drawn, so 'z' lands 160 bytes from offset 0, in cell 80, and
             // not a row further down.
             for (int i = 0; i < 80; ++i) m[i] = {' ', 0};
             m[80] = {'z', 0};
             return m;
         }()},
        {"a full row without next row runs on into the next", make_image({0x1A, 80, '#'}),
         [] {
             std::map<int, Cell> m;
             // The count is the operand plus one: 80 gives 81 characters, and the last falls in
             // cell 80, the first of the second row.
             for (int i = 0; i < 81; ++i) m[i] = {'#', 0};
             return m;
         }()},
        {"blanks code with its operand counted in the length",
         make_image({0x07, 0x19, 2, 'E'}, 80, 4),
         {{0, {' ', 7}}, {1, {' ', 7}}, {2, {' ', 7}}, {3, {'E', 7}}}},
        {"repeat code with its operands counted in the length",
         make_image({0x1A, 3, 0xC4, 'F'}, 80, 4),
         {{0, {0xC4, 0}}, {1, {0xC4, 0}}, {2, {0xC4, 0}}, {3, {0xC4, 0}}, {4, {'F', 0}}}},
        {"repeat of a code byte writes it as a character",
         make_image({0x1A, 1, 0x18, 'G'}),
         {{0, {0x18, 0}}, {1, {0x18, 0}}, {2, {'G', 0}}}},
        {"repeat of 256", make_image({0x1A, 255, 0xB0, 'H'}),
         [] {
             std::map<int, Cell> m;
             // Operand 255 gives 256 cells, a count that no longer fits in a byte.
             for (int i = 0; i < 256; ++i) m[i] = {0xB0, 0};
             m[256] = {'H', 0};
             return m;
         }()},
        {"codes 1Ch to 1Fh are ignored",
         make_image({0x1C, 'I', 0x1D, 0x1E, 0x1F, 'J'}),
         {{0, {'I', 0}}, {1, {'J', 0}}}},
        {"length word shorter than the data",
         make_image({'K', 'L', 'M'}, 80, 2),
         {{0, {'K', 0}}, {1, {'L', 0}}}},
        {"length cutting a blanks code from its operand",
         make_image({'N', 0x19, 5}, 80, 2),
         {{0, {'N', 0}}}},
        {"length cutting a repeat code from its character", make_image({0x1A, 5, '*'}, 80, 2), {}},
        {"length word beyond the bytes at hand",
         make_image({'O', 'P'}, 80, 500),
         {{0, {'O', 0}}, {1, {'P', 0}}}},
        {"stream ending mid-row leaves the rest as it was",
         make_image({0x18, 0x18, 0x0F, 0x11, 'Q', 'R'}),
         {{160, {'Q', 0x1F}}, {161, {'R', 0x1F}}}},
        {"empty stream", make_image({}), {}},
    };
    return cases;
}

TEST(PaintImage, DecodesCodeStreams) {
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        pc::Memory memory;
        std::uint8_t* cells = memory.at(segment);
        for (int i = 0; i < checked_cells; ++i) {
            cells[2 * i] = old_character;
            cells[2 * i + 1] = old_attribute;
        }
        int waits = 0;
        editor::paint_image(c.image, memory, segment, [&] { ++waits; });
        // One wait for each cell written, blanks included. The size of the map can serve as the
        // count because no case writes the same cell twice.
        EXPECT_EQ(waits, int(c.cells.size()));
        for (int i = 0; i < checked_cells; ++i) {
            const auto it = c.cells.find(i);
            const Cell want = it == c.cells.end() ? Cell{old_character, old_attribute} : it->second;
            // A mismatch ends the whole test, so the cases after it are not run.
            ASSERT_EQ(cells[2 * i], want.character) << "cell " << i;
            ASSERT_EQ(cells[2 * i + 1], want.attribute) << "cell " << i;
        }
    }
}

TEST(PaintImage, WritesBeyondTheScreenStayInTheSegment) {
    pc::Memory memory;
    // 25 row steps reach offset 4000, just past the screen; 410 reach 65600, which wraps.
    std::vector<std::uint8_t> data(25, 0x18);
    data.push_back('S');
    editor::paint_image(make_image(data), memory, segment, [] {});
    EXPECT_EQ(*memory.at(segment, 4000), 'S');

    std::vector<std::uint8_t> wrapping(410, 0x18);
    wrapping.push_back('T');
    editor::paint_image(make_image(wrapping), memory, segment, [] {});
    EXPECT_EQ(*memory.at(segment, 64), 'T');  // 410 * 160 = 65600 = 64 + 10000h
}

TEST(PaintImage, ImageShorterThanItsHeaderDrawsNothing) {
    pc::Memory memory;
    // Five bytes, one short of the header: the high byte of the length word is absent.
    const std::vector<std::uint8_t> image = {80, 0, 25, 0, 1};
    int waits = 0;
    editor::paint_image(image, memory, segment, [&] { ++waits; });
    EXPECT_EQ(waits, 0);
}

}  // namespace

namespace {

TEST(TextSegmentForMode, OnlyTheEightyColumnTextModes) {
    const std::vector<std::pair<int, std::uint16_t>> cases = {
        {0, 0}, {1, 0}, {2, 0xB800}, {3, 0xB800}, {4, 0}, {6, 0}, {7, 0xB000}, {0x13, 0}, {-1, 0}};
    for (const auto& [mode, segment] : cases) {
        EXPECT_EQ(editor::text_segment_for_mode(mode), segment) << mode;
    }
}

// Only bit 0 counts. The wait reads until the bit is clear, then until it is set, so a retrace
// already under way is not taken for the next one: 1, 1, 0 ends the first stage and 0, 1 the
// second, five reads in all. Each stage gives up after 10000h reads; a port stuck at 1 uses them
// up in the first stage and needs one more read in the second.
TEST(WaitForRetrace, EndsAtTheStartOfTheNextRetrace) {
    struct RetraceCase {
        const char* name;
        std::vector<std::uint8_t> readings;  // repeats its last value
        int reads;
    };
    const std::vector<RetraceCase> cases = {
        {"retrace under way, then display, then retrace", {1, 1, 0, 0, 1}, 5},
        {"display, then retrace", {0, 1}, 2},
        {"bit toggling every reading", {0, 1, 0, 1}, 2},
        {"other bits do not count", {0x08, 0x08, 0x09}, 3},
        {"a port that never leaves retrace", {1}, 0x10000 + 1},
        {"a port that never retraces", {0}, 1 + 0x10000},
    };
    for (const RetraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        editor::wait_for_retrace([&] {
            // The list must not be empty, or size() - 1 would wrap round and the index would run
            // past the end.
            const std::size_t at = std::min<std::size_t>(reads++, c.readings.size() - 1);
            return c.readings[at];
        });
        EXPECT_EQ(reads, c.reads);
    }
}

}  // namespace
