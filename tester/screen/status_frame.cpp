/*
 * Turns a drawn picture and a table of colours into one string of text and ANSI sequences per
 * frame row. The picture's UTF-8 is first reduced to one code page 437 byte per column, the colour
 * runs fill a second grid of the same size, and the logo is altered when there is no colour.
 * frame_lines then walks the finished grids with a fresh LineBuilder for each row. The lines have
 * to be sent in order, each followed by CR LF, because later ones step back up to finish the row
 * above.
 */
#include "tester/screen/status_frame.h"

#include <cstdint>
#include <string_view>

namespace screen {

namespace {

// The frame as drawn for a colour caller, columns 1 to 80.
constexpr std::string_view picture[frame_rows] = {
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

// Attribute of columns first..last of a row (background in the high nibble).
struct AttributeRun {
    // Rows and columns count from 1 and `last` is included, so {2, 35, 47, 0x1E} colours 13 cells.
    int row;
    int first;
    int last;
    std::uint8_t attribute;
};

// The runs of a row adjoin from column 1 to 80 without gaps. They are tied to the picture by
// position alone: columns 35 to 47 of row 2 are exactly the version text, so a text of another
// length needs its run moved too.
constexpr AttributeRun attribute_runs[] = {
    {1, 1, 30, 0x07},   {1, 31, 31, 0x71},  {1, 32, 49, 0x1D},  {1, 50, 50, 0x71},
    {1, 51, 80, 0x07},  {2, 1, 30, 0x07},   {2, 31, 31, 0x19},  {2, 32, 34, 0x1D},
    {2, 35, 47, 0x1E},  {2, 48, 50, 0x1D},  {2, 51, 80, 0x07},  {3, 1, 1, 0x7D},
    {3, 2, 30, 0x7F},   {3, 31, 31, 0x71},  {3, 32, 49, 0x1D},  {3, 50, 50, 0x71},
    {3, 51, 52, 0x08},  {3, 53, 80, 0x70},  {4, 1, 1, 0x70},    {4, 2, 3, 0x7F},
    {4, 4, 27, 0x70},   {4, 28, 29, 0x7F},  {4, 30, 32, 0x70},  {4, 33, 52, 0x08},
    {4, 53, 76, 0x70},  {4, 77, 78, 0x7F},  {4, 79, 80, 0x70},  {5, 1, 1, 0x70},
    {5, 2, 3, 0x7F},    {5, 4, 5, 0x70},    {5, 6, 24, 0x7F},   {5, 25, 27, 0x70},
    {5, 28, 29, 0x7F},  {5, 30, 31, 0x70},  {5, 32, 74, 0x7F},  {5, 75, 76, 0x70},
    {5, 77, 78, 0x7F},  {5, 79, 80, 0x70},  {6, 1, 1, 0x70},    {6, 2, 3, 0x7F},
    {6, 4, 5, 0x70},    {6, 6, 11, 0x7F},   {6, 12, 24, 0x71},  {6, 25, 27, 0x70},
    {6, 28, 29, 0x7F},  {6, 30, 31, 0x70},  {6, 32, 46, 0x7F},  {6, 47, 74, 0x71},
    {6, 75, 76, 0x70},  {6, 77, 78, 0x7F},  {6, 79, 80, 0x70},  {7, 1, 1, 0x70},
    {7, 2, 3, 0x7F},    {7, 4, 5, 0x70},    {7, 6, 6, 0x7F},    {7, 7, 27, 0x70},
    {7, 28, 29, 0x7F},  {7, 30, 31, 0x70},  {7, 32, 32, 0x7F},  {7, 33, 76, 0x70},
    {7, 77, 78, 0x7F},  {7, 79, 80, 0x70},  {8, 1, 1, 0x70},    {8, 2, 3, 0x7F},
    {8, 4, 27, 0x70},   {8, 28, 29, 0x7F},  {8, 30, 76, 0x70},  {8, 77, 78, 0x7F},
    {8, 79, 80, 0x70},  {9, 1, 1, 0x70},    {9, 2, 3, 0x7F},    {9, 4, 4, 0x70},
    {9, 5, 29, 0x7F},   {9, 30, 30, 0x70},  {9, 31, 78, 0x7F},  {9, 79, 80, 0x70},
    {10, 1, 1, 0x70},   {10, 2, 3, 0x7F},   {10, 4, 76, 0x70},  {10, 77, 78, 0x7F},
    {10, 79, 80, 0x70}, {11, 1, 1, 0x70},   {11, 2, 3, 0x7F},   {11, 4, 5, 0x70},
    {11, 6, 74, 0x7F},  {11, 75, 76, 0x70}, {11, 77, 78, 0x7F}, {11, 79, 80, 0x70},
    {12, 1, 1, 0x70},   {12, 2, 3, 0x7F},   {12, 4, 5, 0x70},   {12, 6, 37, 0x7F},
    {12, 38, 74, 0x71}, {12, 75, 76, 0x70}, {12, 77, 78, 0x7F}, {12, 79, 80, 0x70},
    {13, 1, 1, 0x70},   {13, 2, 3, 0x7F},   {13, 4, 5, 0x70},   {13, 6, 6, 0x7F},
    {13, 7, 76, 0x70},  {13, 77, 78, 0x7F}, {13, 79, 80, 0x70}, {14, 1, 1, 0x70},
    {14, 2, 3, 0x7F},   {14, 4, 76, 0x70},  {14, 77, 78, 0x7F}, {14, 79, 80, 0x70},
    {15, 1, 1, 0x70},   {15, 2, 3, 0x7F},   {15, 4, 4, 0x70},   {15, 5, 78, 0x7F},
    {15, 79, 80, 0x70}, {16, 1, 1, 0x70},   {16, 2, 2, 0x7F},   {16, 3, 80, 0x70},
    {17, 1, 3, 0x70},   {17, 4, 80, 0x78},
};

namespace cp437 {
constexpr char top_left = char(0xDA);
constexpr char top_right = char(0xBF);
constexpr char bottom_left = char(0xC0);
constexpr char bottom_right = char(0xD9);
constexpr char horizontal = char(0xC4);
constexpr char vertical = char(0xB3);
constexpr char up_tee = char(0xC1);
constexpr char full_block = char(0xDB);
}  // namespace cp437

// The picture's box characters in code page 437; the rest is ASCII.
std::string to_cp437(std::string_view utf8) {
    struct Glyph {
        std::string_view utf8;
        char cp437;
    };
    // Each of these is three bytes in UTF-8 but one column on the screen. A new box character in
    // the picture needs an entry here, or its bytes would be copied singly and push the rest of
    // the row to the right. The up tee is absent because change_logo writes it after the
    // conversion.
    constexpr Glyph glyphs[] = {
        {"┌", cp437::top_left},     {"┐", cp437::top_right},  {"└", cp437::bottom_left},
        {"┘", cp437::bottom_right}, {"─", cp437::horizontal}, {"│", cp437::vertical},
        {"█", cp437::full_block},
    };
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        bool matched = false;
        for (const Glyph& g : glyphs) {
            // substr clips at the end of the text, so a comparison there fails instead of reading
            // past it.
            if (utf8.substr(i, g.utf8.size()) == g.utf8) {
                out += g.cp437;
                i += g.utf8.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += utf8[i++];
    }
    return out;
}

// Both grids count from 0: column 80 of row 3 is characters[2][79]. Attributes start as 0, so a
// cell that no run covered would be black on black.
struct Cells {
    std::array<std::string, frame_rows> characters;
    std::array<std::array<std::uint8_t, 80>, frame_rows> attributes{};
};

// The logo of a caller without colour: no blocks, and the logo's bottom corners join the outer
// frame's top line.
void change_logo(Cells& cells) {
    // The indexes are columns less one: 30 and 49 hold the blocks, 31 and 48 the logo's bottom
    // corners. They are right only once to_cp437 has made each column a single byte. The
    // attributes stay as they are.
    std::string& row1 = cells.characters[0];
    std::string& row3 = cells.characters[2];
    row1[30] = ' ';
    row1[49] = ' ';
    row3[30] = cp437::horizontal;
    row3[49] = cp437::horizontal;
    row3[31] = cp437::up_tee;
    row3[48] = cp437::up_tee;
}

Cells frame_cells(bool colour) {
    Cells cells;
    for (int r = 0; r < frame_rows; ++r) cells.characters[r] = to_cp437(picture[r]);
    for (const AttributeRun& run : attribute_runs) {
        for (int c = run.first; c <= run.last; ++c)
            cells.attributes[run.row - 1][c - 1] = run.attribute;
    }
    if (!colour) change_logo(cells);
    return cells;
}

// ANSI colour numbers of the PC colours 0 to 7.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 clears bold and blink left by the previous attribute, since 1 and 5 can only
// switch them on. Bit 3 becomes bold, bit 7 blink, and both colour numbers go through the table:
// 0x1E gives "ESC [0;1;33;44m", 0x70 gives "ESC [0;30;47m".
std::string select_rendition(std::uint8_t attribute) {
    std::string s = "\x1b[0";
    if (attribute & 0x08) s += ";1";
    if (attribute & 0x80) s += ";5";
    s += ";3" + std::to_string(ansi_colour[attribute & 0x07]);
    s += ";4" + std::to_string(ansi_colour[(attribute >> 4) & 0x07]);
    return s + "m";
}

// Appends cells, with a rendition sequence wherever the attribute changes.
class LineBuilder {
public:
    void use(std::uint8_t attribute) {
        // `started_` forces a sequence for the first cell even if its attribute equals the initial
        // 0.
        if (!started_ || attribute != attribute_) {
            text_ += select_rendition(attribute);
            attribute_ = attribute;
            started_ = true;
        }
    }
    void cell(char character, std::uint8_t attribute) {
        use(attribute);
        text_ += character;
    }
    // Text added here bypasses the attribute tracking. The closing "ESC [0m" can go this way
    // because no cell follows it.
    void add(std::string_view sequence) { text_ += sequence; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::uint8_t attribute_ = 0;
    bool started_ = false;
};

}  // namespace

std::array<std::string, frame_rows> frame_lines(bool colour) {
    const Cells cells = frame_cells(colour);
    std::array<std::string, frame_rows> lines;
    for (int r = 0; r < frame_rows; ++r) {
        // A new builder makes each line set its own attribute, whatever the line before left
        // active.
        LineBuilder line;
        const std::string& chars = cells.characters[r];
        const auto& attrs = cells.attributes[r];
        int first = 0;
        // Index 78 is column 79. A character in column 80 would wrap the cursor, and the CR LF
        // after the line would then skip a row.
        int last = 78;
        // Outside columns 31 to 50 these two rows are blanks in 0x07, which a cleared screen
        // already shows, so the cursor just moves over them.
        if (r < 2) {
            line.add("\x1b[30C");
            first = 30;
            last = 49;
        } else if (r > 2) {
            // The shadow cell in column 80 of the row above, then wrap to column 1.
            line.add("\x1b[A\x1b[79C");
            // For r = 3 the cursor goes up from row 4 to column 80 of row 3, and writing that cell
            // wraps it back to row 4, column 1. Row 3 has no such step, as column 80 of row 2
            // needs no drawing.
            line.cell(cells.characters[r - 1][79], cells.attributes[r - 1][79]);
        }
        for (int c = first; c <= last; ++c) line.cell(chars[c], attrs[c]);
        if (r == frame_rows - 1) {
            // Column 80 of the last row (a blank) in its attribute without wrapping to the
            // next row; then the default attribute for what follows the frame.
            line.use(attrs[79]);
            line.add("\x1b[K\x1b[0m");
        }
        lines[r] = line.take();
    }
    return lines;
}

}  // namespace screen
