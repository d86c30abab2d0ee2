/*
 * Changes and reads the text cells directly for rectangles, rows and the save area, and leaves
 * texts and cursor movement to the ANSI writer. A cell is two bytes, character then attribute.
 * Callers count rows and columns from 1, while the cell model's cursor counts from 0.
 */
#include "tester/screen/local_screen.h"

#include <algorithm>
#include <cstring>

namespace screen {

LocalScreen::LocalScreen(TextCells& cells) : cells_(cells), writer_(cells) {}

// The writer clamps the position first, and the visible cursor is placed from the writer's result,
// so the two agree even when the request lies outside.
void LocalScreen::set_cursor(int row, int column, std::optional<bool> visible) {
    writer_.move_to(row, column);
    cells_.place_cursor(writer_.row() - 1, writer_.column() - 1);
    if (visible) cells_.set_cursor_visible(*visible);
}

// Walks the rectangle cell by cell; on an adapter with snow each access waits for a retrace.
template <class CellChange>
void LocalScreen::change_rect(int top, int left, int bottom, int right, CellChange change) {
    // A rectangle wholly off the screen or with swapped edges ends up with an empty range, and the
    // loops change nothing.
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, text_rows);
    right = std::min(right, text_columns);
    const bool snowy = cells_.snowy();
    for (int r = top; r <= bottom; ++r) {
        // With 80 columns, row 2, column 3 is cell 82 and so starts at byte 164.
        std::uint8_t* cell = cells_.cells() + 2 * ((r - 1) * text_columns + left - 1);
        for (int c = left; c <= right; ++c, cell += 2) {
            if (snowy) cells_.wait_for_retrace();
            change(cell);
        }
    }
    cells_.changed();
}

void LocalScreen::fill_rect(int top, int left, int bottom, int right, std::uint8_t attribute) {
    change_rect(top, left, bottom, right, [attribute](std::uint8_t* cell) {
        cell[0] = ' ';
        cell[1] = attribute;
    });
}

void LocalScreen::paint_rect(int top, int left, int bottom, int right, std::uint8_t attribute) {
    change_rect(top, left, bottom, right, [attribute](std::uint8_t* cell) { cell[1] = attribute; });
}

// A row off the screen, or a range left empty by the clipping, gives an empty string.
std::string LocalScreen::read_characters(int row, int first, int last) {
    std::string out;
    if (row < 1 || row > text_rows) return out;
    first = std::max(first, 1);
    last = std::min(last, text_columns);
    const std::uint8_t* cell = cells_.cells() + 2 * ((row - 1) * text_columns + first - 1);
    for (int c = first; c <= last; ++c, cell += 2) {
        if (cells_.snowy()) cells_.wait_for_retrace();
        out += char(cell[0]);
    }
    return out;
}

// The writer's colours and window are not saved, so after a restore they stay as the output in
// between left them.
void LocalScreen::save_screen() {
    std::memcpy(saved_cells_.data(), cells_.cells(), saved_cells_.size());
    saved_start_line_ = cells_.cursor_start_line();
    saved_end_line_ = cells_.cursor_end_line();
    saved_row_ = writer_.row();
    saved_column_ = writer_.column();
    saved_ = true;
}

void LocalScreen::restore_screen() {
    if (!saved_) return;
    std::memcpy(cells_.cells(), saved_cells_.data(), saved_cells_.size());
    cells_.set_cursor_shape(saved_start_line_, saved_end_line_);
    set_cursor(saved_row_, saved_column_);
    cells_.changed();
}

}  // namespace screen
