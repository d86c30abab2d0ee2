// The local screen writer, fed what an ad file, a comment or a program's output may hold.
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "tester/screen/screen_writer.h"
#include "tester/screen/text_cells.h"

namespace fuzz {

namespace {

void check_cursor(const screen::ScreenWriter& writer, const screen::BufferCells& cells, int top,
                  int left, int bottom, int right) {
    check(writer.row() >= 1 && writer.row() <= bottom - top + 1, "cursor row outside the window");
    check(writer.column() >= 1 && writer.column() <= right - left + 1,
          "cursor column outside the window");
    check(cells.cursor_row() >= 0 && cells.cursor_row() < screen::text_rows &&
              cells.cursor_column() >= 0 && cells.cursor_column() < screen::text_columns,
          "hardware cursor off the screen");
}

}  // namespace

// Bytes 0-3: the window (rows and columns, 1-based, as given); byte 4: colour mode and where the
// text is cut in two writes; the rest: the text. Written in one piece and in two, it must give
// the same screen (a sequence cut at the end of a write goes on with the next), and no cell
// outside the window may change.
int screen_writer(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const int top = 1 + data[0] % screen::text_rows;
    const int left = 1 + data[1] % screen::text_columns;
    const int bottom = std::max(top, 1 + data[2] % screen::text_rows);
    const int right = std::max(left, 1 + data[3] % screen::text_columns);
    const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::size_t cut = text.empty() ? 0 : (data[4] >> 1) * text.size() / 127;

    screen::BufferCells whole_cells;
    screen::BufferCells split_cells;
    screen::ScreenWriter whole(whole_cells);
    screen::ScreenWriter split(split_cells);
    for (screen::ScreenWriter* writer : {&whole, &split}) {
        writer->reset();
        writer->set_window(top, left, bottom, right);
        writer->set_colour_mode((data[4] & 1) != 0);
    }
    whole.write(text);
    split.write(text.substr(0, cut));
    check_cursor(split, split_cells, top, left, bottom, right);
    split.write(text.substr(cut));
    check_cursor(whole, whole_cells, top, left, bottom, right);

    screen::BufferCells blank;
    for (int row = 0; row < screen::text_rows; ++row) {
        for (int column = 0; column < screen::text_columns; ++column) {
            const int at = 2 * (row * screen::text_columns + column);
            const bool outside =
                row + 1 < top || row + 1 > bottom || column + 1 < left || column + 1 > right;
            for (int byte = 0; byte < 2; ++byte) {
                const std::uint8_t cell = whole_cells.cells()[at + byte];
                check(cell == split_cells.cells()[at + byte],
                      "a text written in two pieces shows differently");
                check(!outside || cell == blank.cells()[at + byte],
                      "a cell outside the window changed");
            }
        }
    }
    check(whole.row() == split.row() && whole.column() == split.column() &&
              whole.attribute() == split.attribute(),
          "a text written in two pieces leaves another cursor or attribute");
    return 0;
}

}  // namespace fuzz
