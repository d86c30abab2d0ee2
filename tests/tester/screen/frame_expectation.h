/*
 * Compares a text screen held in BufferCells with hand-written tables of what the status frame
 * must look like. Characters are turned from CP437 into UTF-8 and set against the picture, while
 * attributes are set against rows of column runs that are parsed on each check. Rows and columns
 * count from 1, the arrays from 0, hence the subtractions of 1. Each check stops at the first
 * difference and returns an assertion result that tells its place.
 */
#pragma once
// The status frame as the sysop's screen must show it: the picture and the attribute table,
// written down from the frame's description, independent of the code that draws it.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tester/screen/text_cells.h"

namespace screen::testing {

// Each row is 80 columns wide, but its length in bytes differs, because a line or block character
// takes three bytes in UTF-8. A column number is therefore no index into the string.
inline const std::array<std::string_view, 17> expected_picture = {
    "                              █┌────────────────┐█                              ",
    "                               │  SIEVER v1.43a │                               ",
    " ┌────────────────────────────█└────────────────┘█────────────────────────────┐ ",
    " │ ┌───────────────────────┐ ┌──────────────────────────────────────────────┐ │ ",
    " │ │ ┌──────────────────┐  │ │ ┌──────────────────────────────────────────┐ │ │ ",
    " │ │ │     FILENAME     │  │ │ │              TEST FUNCTION               │ │ │ ",
    " │ │ └──────────────────┘  │ │ └──────────────────────────────────────────┘ │ │ ",
    " │ │                       │ │                                              │ │ ",
    " │ └───────────────────────┘ └──────────────────────────────────────────────┘ │ ",
    " │ ┌────────────────────────────────────────────────────────────────────────┐ │ ",
    " │ │ ┌────────────────────────────────────────────────────────────────────┐ │ │ ",
    " │ │ │                               STATUS                               │ │ │ ",
    " │ │ └────────────────────────────────────────────────────────────────────┘ │ │ ",
    " │ │                                                                        │ │ ",
    " │ └────────────────────────────────────────────────────────────────────────┘ │ ",
    " └────────────────────────────────────────────────────────────────────────────┘ ",
    "   Corvane Software, Inc.                                                       ",
};

// Rows 1 and 3 for a caller without colour.
inline const std::string_view expected_mono_row1 =
    "                               ┌────────────────┐                               ";
// The line runs on through columns 31 and 50, where the colour frame has blocks, and the title box
// joins it at columns 32 and 49 with upward tees instead of corners.
inline const std::string_view expected_mono_row3 =
    " ┌─────────────────────────────┴────────────────┴─────────────────────────────┐ ";

// One entry per row, each a list of column runs with both ends included and the attribute in hex:
// background in the high digit, foreground in the low one. The runs of a row cover columns 1 to 80
// without a gap. Where a line ends without a comma after the quotes, the next literal continues
// the same row.
inline const std::array<std::string_view, 17> expected_attributes = {
    "1-30: 07h, 31: 71h, 32-49: 1Dh, 50: 71h, 51-80: 07h",
    "1-30: 07h, 31: 19h, 32-34: 1Dh, 35-47: 1Eh, 48-50: 1Dh, 51-80: 07h",
    "1: 7Dh, 2-30: 7Fh, 31: 71h, 32-49: 1Dh, 50: 71h, 51-52: 08h, 53-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-27: 70h, 28-29: 7Fh, 30-32: 70h, 33-52: 08h, 53-76: 70h, 77-78: 7Fh, "
    "79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6-24: 7Fh, 25-27: 70h, 28-29: 7Fh, 30-31: 70h, 32-74: 7Fh, "
    "75-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6-11: 7Fh, 12-24: 71h, 25-27: 70h, 28-29: 7Fh, 30-31: 70h, "
    "32-46: 7Fh, 47-74: 71h, 75-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6: 7Fh, 7-27: 70h, 28-29: 7Fh, 30-31: 70h, 32: 7Fh, 33-76: 70h, "
    "77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-27: 70h, 28-29: 7Fh, 30-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4: 70h, 5-29: 7Fh, 30: 70h, 31-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6-74: 7Fh, 75-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6-37: 7Fh, 38-74: 71h, 75-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-5: 70h, 6: 7Fh, 7-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4-76: 70h, 77-78: 7Fh, 79-80: 70h",
    "1: 70h, 2-3: 7Fh, 4: 70h, 5-78: 7Fh, 79-80: 70h",
    "1: 70h, 2: 7Fh, 3-80: 70h",
    "1-3: 70h, 4-80: 78h",
};

// The 80 attributes of one row of the table; 0 marks a column the row does not name.
inline std::array<int, 80> attributes_of(std::string_view row) {
    std::array<int, 80> out{};
    std::istringstream in{std::string(row)};
    std::string item;
    while (std::getline(in, item, ',')) {
        int first = 0, last = 0;
        unsigned value = 0;
        char hex[3] = {};
        // The range form is tried first. For "31: 71h" it stops at the missing hyphen with one
        // value read, and the second form takes over. For "32-49: 1Dh" it reads 32, 49 and 1D,
        // which fills out[31] to out[48] with 1Dh. The leading blank in the format also accepts
        // the space left after each comma.
        if (std::sscanf(item.c_str(), " %d-%d: %2[0-9A-F]h", &first, &last, hex) == 3) {
        } else if (std::sscanf(item.c_str(), " %d: %2[0-9A-F]h", &first, hex) == 2) {
            last = first;
        } else {
            continue;
        }
        value = unsigned(std::stoul(hex, nullptr, 16));
        for (int c = first; c <= last; ++c) out[c - 1] = int(value);
    }
    return out;
}

// One CP437 cell character as the picture writes it.
inline std::string utf8_of(std::uint8_t c) {
    switch (c) {
        case 0xDA:
            return "┌";
        case 0xBF:
            return "┐";
        case 0xC0:
            return "└";
        case 0xD9:
            return "┘";
        case 0xC4:
            return "─";
        case 0xB3:
            return "│";
        case 0xDB:
            return "█";
        case 0xC1:
            return "┴";
        default:
            // A character from 80h up without a case here becomes a question mark, which the
            // picture does not contain, so it shows up as a difference. A new line character in
            // the picture needs its own case.
            return c < 0x80 ? std::string(1, char(c)) : "?";
    }
}

inline std::string row_utf8(const BufferCells& cells, int row, int last = 80) {
    std::string out;
    for (int c = 1; c <= last; ++c) out += utf8_of(cells.character(row, c));
    return out;
}

inline std::string expected_row(int row, bool colour) {
    if (!colour && row == 1) return std::string(expected_mono_row1);
    if (!colour && row == 3) return std::string(expected_mono_row3);
    return std::string(expected_picture[row - 1]);
}

// The frame's characters on rows 1 to 17, columns 1 to `last`.
inline ::testing::AssertionResult frame_characters_shown(const BufferCells& cells, bool colour,
                                                         int last = 80) {
    for (int r = 1; r <= 17; ++r) {
        std::string want = expected_row(r, colour);
        // Cut the UTF-8 text after `last` characters.
        std::size_t bytes = 0;
        for (int c = 0; c < last && bytes < want.size(); ++c) {
            // A byte with the high bit set starts a three-byte character, which holds for the line
            // and block characters used here; a two-byte one would break the count. With `last`
            // 32, row 1 in colour is 30 blanks, a block and a corner, so 36 bytes are kept.
            bytes += (want[bytes] & 0x80) ? 3 : 1;
        }
        want.resize(bytes);
        const std::string got = row_utf8(cells, r, last);
        if (got != want) {
            return ::testing::AssertionFailure()
                   << "row " << r << ": \"" << got << "\" instead of \"" << want << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

// The attributes of the colour frame's table on rows 1 to 17.
inline ::testing::AssertionResult colour_attributes_shown(const BufferCells& cells) {
    for (int r = 1; r <= 17; ++r) {
        const auto attributes = attributes_of(expected_attributes[r - 1]);
        for (int c = 1; c <= 80; ++c) {
            if (cells.attribute(r, c) != attributes[c - 1]) {
                // The cast makes the attribute print as a number instead of a character. It is
                // decimal, so 127 stands for 7Fh.
                return ::testing::AssertionFailure()
                       << "row " << r << " column " << c << ": " << int(cells.attribute(r, c))
                       << " instead of " << attributes[c - 1];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Every cell of rows 1 to 25 (columns 1 to `last`) in 07h, except row 2, columns 33 to 48 in
// 70h when the version text is highlighted.
inline ::testing::AssertionResult mono_attributes_shown(const BufferCells& cells, bool highlighted,
                                                        int last = 80) {
    // Goes on to row 25, so it also catches colour left below the frame.
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= last; ++c) {
            // Columns 33 to 48 are the 16 cells between the sides of the title box, and 70h is 07h
            // with its colours exchanged.
            const int want = highlighted && r == 2 && c >= 33 && c <= 48 ? 0x70 : 0x07;
            if (cells.attribute(r, c) != want) {
                return ::testing::AssertionFailure()
                       << "row " << r << " column " << c << ": " << int(cells.attribute(r, c))
                       << " instead of " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace screen::testing
