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
// text is cut in two writes (a sequence may run across them); the rest: the text.
int screen_writer(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    screen::BufferCells cells;
    screen::ScreenWriter writer(cells);
    writer.reset();
    const int top = 1 + data[0] % screen::text_rows;
    const int left = 1 + data[1] % screen::text_columns;
    const int bottom = std::max(top, 1 + data[2] % screen::text_rows);
    const int right = std::max(left, 1 + data[3] % screen::text_columns);
    writer.set_window(top, left, bottom, right);
    writer.set_colour_mode((data[4] & 1) != 0);
    const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::size_t cut = text.empty() ? 0 : (data[4] >> 1) * text.size() / 127;
    writer.write(text.substr(0, cut));
    check_cursor(writer, cells, top, left, bottom, right);
    writer.write(text.substr(cut));
    check_cursor(writer, cells, top, left, bottom, right);
    return 0;
}

}  // namespace fuzz
