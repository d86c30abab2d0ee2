/*
 * Draws characters, strings, blocks and single-line frames into the cell grid, all through put,
 * which overwrites the cell and marks it drawn. The last call on a cell wins, so backgrounds go
 * down before text. A drawn blank differs from an untouched cell only by that mark.
 */
#include "tools/screen_images/canvas.h"

#include "editor/cp437.h"

namespace screen_images {

void Canvas::put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    // Callers must stay within rows 1 to 25 and columns 1 to 80: index(1, 81) is 80, the same cell
    // as row 2, column 1.
    cells_[index(row, column)] = CanvasCell{character, attribute, true};
}

void Canvas::fill(int row, int first_column, int last_column, std::uint8_t character,
                  std::uint8_t attribute) {
    for (int column = first_column; column <= last_column; ++column) {
        put(row, column, character, attribute);
    }
}

void Canvas::fill_block(int first_row, int last_row, int first_column, int last_column,
                        std::uint8_t character, std::uint8_t attribute) {
    for (int row = first_row; row <= last_row; ++row) {
        fill(row, first_column, last_column, character, attribute);
    }
}

void Canvas::text(int row, int column, std::string_view text, std::uint8_t attribute) {
    for (const char c : text) put(row, column++, std::uint8_t(c), attribute);
}

// Draws only the border, so whatever already fills the inside stays.
void Canvas::frame(int top, int left, int bottom, int right, FrameStyle style) {
    put(top, left, cp437::single_top_left, style.top);
    fill(top, left + 1, right - 1, cp437::single_horizontal, style.top);
    put(top, right, cp437::single_top_right, style.top);
    for (int row = top + 1; row < bottom; ++row) {
        put(row, left, cp437::single_vertical, style.left);
        put(row, right, cp437::single_vertical, style.right);
    }
    put(bottom, left, cp437::single_bottom_left, style.left);
    fill(bottom, left + 1, right - 1, cp437::single_horizontal, style.bottom);
    put(bottom, right, cp437::single_bottom_right, style.bottom);
}

}  // namespace screen_images
