#pragma once
// An 80x25 text screen being composed for a stored image. Cells never drawn are the ones the
// image leaves as they were on the screen.

#include <array>
#include <cstdint>
#include <string_view>

namespace screen_images {

constexpr int canvas_columns = 80;
constexpr int canvas_rows = 25;

struct CanvasCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x00;
    bool drawn = false;
};

// The strokes of a single-line frame, each with its own attribute.
struct FrameStyle {
    std::uint8_t top;
    std::uint8_t left;
    std::uint8_t right;
    std::uint8_t bottom;
};

// Rows and columns count from 1, as on the screen layouts.
class Canvas {
public:
    const CanvasCell& at(int row, int column) const { return cells_[index(row, column)]; }

    void put(int row, int column, std::uint8_t character, std::uint8_t attribute);
    void fill(int row, int first_column, int last_column, std::uint8_t character,
              std::uint8_t attribute);
    void fill_block(int first_row, int last_row, int first_column, int last_column,
                    std::uint8_t character, std::uint8_t attribute);
    void text(int row, int column, std::string_view text, std::uint8_t attribute);
    // A single-line frame; the top corners take the top's attribute, the bottom-left corner the
    // left side's and the bottom-right corner the bottom's.
    void frame(int top, int left, int bottom, int right, FrameStyle style);

private:
    static int index(int row, int column) { return (row - 1) * canvas_columns + column - 1; }
    std::array<CanvasCell, canvas_columns * canvas_rows> cells_{};
};

}  // namespace screen_images
