#pragma once
// The local screen services: the writer for texts with ANSI sequences, the cursor, rectangle
// fills, the read-back of a row and one save area for the whole screen. Nothing here goes to
// the caller.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tester/screen/screen_writer.h"
#include "tester/screen/text_cells.h"

namespace screen {

class LocalScreen {
public:
    explicit LocalScreen(TextCells& cells);
    LocalScreen(const LocalScreen&) = delete;
    LocalScreen& operator=(const LocalScreen&) = delete;

    ScreenWriter& writer() { return writer_; }
    TextCells& cells() { return cells_; }

    // The writer alone.
    void write_local(std::string_view text) { writer_.write(text); }
    // Rows and columns from 1; with `visible` given, also shows or hides the cursor.
    void set_cursor(int row, int column, std::optional<bool> visible = std::nullopt);
    // Blanks in `attribute` over the rectangle (inclusive, clipped to the screen).
    void fill_rect(int top, int left, int bottom, int right, std::uint8_t attribute);
    // Gives the rectangle's cells `attribute`, keeping their characters.
    void paint_rect(int top, int left, int bottom, int right, std::uint8_t attribute);
    // The characters of one row, columns `first` to `last`.
    std::string read_characters(int row, int first, int last);

    // All 2000 cells, the cursor shape and the cursor position; a second save replaces the
    // first. restore_screen before any save does nothing.
    void save_screen();
    void restore_screen();

private:
    template <class CellChange>
    void change_rect(int top, int left, int bottom, int right, CellChange change);

    TextCells& cells_;
    ScreenWriter writer_;
    std::array<std::uint8_t, text_bytes> saved_cells_{};
    int saved_start_line_ = 0;
    int saved_end_line_ = 0;
    int saved_row_ = 1;
    int saved_column_ = 1;
    bool saved_ = false;
};

}  // namespace screen
