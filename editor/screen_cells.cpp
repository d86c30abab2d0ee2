/*
 * Writes characters and attributes straight into the text buffer. Positions become one running
 * cell number, which is what lets text flow from row to row and makes a single range test enough.
 * The drawing functions build on put_cell, except paint_cells, which must leave characters alone.
 * Each change is followed by video.touch().
 */
#include "editor/screen_cells.h"

#include "editor/cp437.h"
#include "platform/bios/video.h"

namespace editor {

namespace {

// The cell index of (row, column); outside 0..1999 when it is off the screen.
int cell_index(int row, int column) {
    // Columns outside 1 to 80 carry over into neighbouring rows: row 2, column 0 gives 79, the
    // last cell of row 1.
    return (row - 1) * bios::screen_columns + (column - 1);
}

bool on_screen(int index) {
    return index >= 0 && index < bios::screen_cells;
}

}  // namespace

void put_cell(bios::Video& video, int row, int column, std::uint8_t character,
              std::uint8_t attribute) {
    const int index = cell_index(row, column);
    if (!on_screen(index)) return;
    std::uint8_t* cell = video.text() + 2 * index;
    cell[0] = character;
    cell[1] = attribute;
    video.touch();
}

void write_text(bios::Video& video, int row, int column, std::string_view text,
                std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        put_cell(video, row, column + int(i), std::uint8_t(text[i]), attribute);
    }
}

void paint_cells(bios::Video& video, int row, int column, int count, std::uint8_t attribute) {
    for (int i = 0; i < count; ++i) {
        const int index = cell_index(row, column + i);
        // The attribute is the second byte of the cell; the first, its character, is not touched.
        if (on_screen(index)) video.text()[2 * index + 1] = attribute;
    }
    video.touch();
}

void clear_rows(bios::Video& video, int first, int last, std::uint8_t attribute) {
    // Both ends are included, and a first row greater than the last clears nothing.
    for (int row = first; row <= last; ++row) {
        for (int column = 1; column <= bios::screen_columns; ++column) {
            put_cell(video, row, column, ' ', attribute);
        }
    }
}

void draw_frame(bios::Video& video, int top, int left, int bottom, int right,
                std::uint8_t attribute) {
    // Both loops leave out the corners, which get their own characters at the end.
    for (int column = left + 1; column < right; ++column) {
        put_cell(video, top, column, cp437::single_horizontal, attribute);
        put_cell(video, bottom, column, cp437::single_horizontal, attribute);
    }
    for (int row = top + 1; row < bottom; ++row) {
        put_cell(video, row, left, cp437::single_vertical, attribute);
        put_cell(video, row, right, cp437::single_vertical, attribute);
    }
    put_cell(video, top, left, cp437::single_top_left, attribute);
    put_cell(video, top, right, cp437::single_top_right, attribute);
    put_cell(video, bottom, left, cp437::single_bottom_left, attribute);
    put_cell(video, bottom, right, cp437::single_bottom_right, attribute);
}

// Length 20 gives column 31. Length 81 gives -1 / 2 = 0 and so column 1, while 84 gives column -1,
// which is column 79 of the row above.
int centred_column(int length) {
    // C++ division truncates toward zero, as the centring asks.
    return (bios::screen_columns - length) / 2 + 1;
}

void write_centred(bios::Video& video, int row, std::string_view text, std::uint8_t attribute) {
    // The size is cast to int because the subtraction must be able to go negative for long texts.
    write_text(video, row, centred_column(int(text.size())), text, attribute);
}

}  // namespace editor
