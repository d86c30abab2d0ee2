#pragma once
// Direct writes into the 80x25 text screen, rows and columns counted from 1. A text runs on
// from the end of one row into the next, as it does in the text buffer; cells outside the
// screen are skipped.

#include <cstdint>
#include <string_view>

namespace bios {
class Video;
}

namespace editor {

void put_cell(bios::Video& video, int row, int column, std::uint8_t character,
              std::uint8_t attribute);
// `text` from (row, column); column may lie before 1 or after 80 and then counts on from the
// row's first cell in the buffer's order.
void write_text(bios::Video& video, int row, int column, std::string_view text,
                std::uint8_t attribute);
// Gives `count` cells from (row, column) the attribute, keeping their characters.
void paint_cells(bios::Video& video, int row, int column, int count, std::uint8_t attribute);
// Blanks rows `first` to `last` in `attribute`.
void clear_rows(bios::Video& video, int first, int last, std::uint8_t attribute);
// A single-line frame with its corners at (top, left) and (bottom, right); the inside stays.
void draw_frame(bios::Video& video, int top, int left, int bottom, int right,
                std::uint8_t attribute);

// The column a message of `length` characters starts at to be centred: (80 - length) / 2
// blanks before it, so one longer than 80 starts in the row above.
int centred_column(int length);
void write_centred(bios::Video& video, int row, std::string_view text, std::uint8_t attribute);

}  // namespace editor
