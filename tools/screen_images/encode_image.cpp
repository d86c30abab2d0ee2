/*
 * Turns a canvas into a six-byte header and a stream of codes. Each row is split into runs of
 * equal cells; for each run change_attribute writes only what differs from the attribute in force,
 * and put_run writes the characters. The attribute starts at 00h and carries over from row to row,
 * so the runs must be written in screen order.
 */
#include "tools/screen_images/encode_image.h"

#include <algorithm>

#include "editor/stored_image.h"

namespace screen_images {

namespace {

namespace code = editor::image_code;

// The count byte holds the length minus one, so 0 to 255 stands for 1 to 256 cells.
constexpr int longest_run = 256;

// Appends the codes that turn attribute `from` into `to`.
void change_attribute(std::vector<std::uint8_t>& out, std::uint8_t from, std::uint8_t to) {
    // A foreground colour is its own code, 0 to 15. Going from 70h to 7Fh therefore adds the
    // single byte 0Fh.
    if ((from & 0x0F) != (to & 0x0F)) out.push_back(to & 0x0F);
    if ((from & 0x70) != (to & 0x70))
        out.push_back(std::uint8_t(code::background + ((to >> 4) & 7)));
    // The same code is sent whether the bit turns on or off, so it acts as a toggle.
    if ((from & 0x80) != (to & 0x80)) out.push_back(code::blink);
}

// Appends `count` cells of `character` in the current attribute, in the shortest codes.
void put_run(std::vector<std::uint8_t>& out, std::uint8_t character, int count) {
    while (count > 0) {
        const int chunk = std::min(count, longest_run);
        if (character == ' ' && chunk >= 3) {
            out.insert(out.end(), {code::blanks, std::uint8_t(chunk - 1)});
        } else if (character < code::first_character || chunk >= 4) {
            // A character below first_character would be read as a code if written plainly, so
            // even a single one goes through repeat. For others the three bytes pay off from four
            // cells on.
            out.insert(out.end(), {code::repeat, std::uint8_t(chunk - 1), character});
        } else {
            out.insert(out.end(), chunk, character);
        }
        count -= chunk;
    }
}

int last_drawn_column(const Canvas& canvas, int row) {
    for (int column = canvas_columns; column >= 1; --column) {
        if (canvas.at(row, column).drawn) return column;
    }
    return 0;
}

}  // namespace

std::vector<std::uint8_t> encode_image(const Canvas& canvas) {
    int last_row = 0;
    for (int row = 1; row <= canvas_rows; ++row) {
        if (last_drawn_column(canvas, row) > 0) last_row = row;
    }

    std::vector<std::uint8_t> data;
    std::uint8_t attribute = 0x00;
    for (int row = 1; row <= last_row; ++row) {
        // Every row after the first is reached by the row step, full rows included, so that
        // the decoder's row start always matches the row being written.
        if (row > 1) data.push_back(code::next_row);
        // An undrawn row gives 0 and adds nothing beyond its row step.
        const int end = last_drawn_column(canvas, row);
        int column = 1;
        while (column <= end) {
            const CanvasCell& cell = canvas.at(row, column);
            if (!cell.drawn) return {};
            int count = 1;
            while (column + count <= end) {
                const CanvasCell& next = canvas.at(row, column + count);
                if (!next.drawn || next.character != cell.character ||
                    next.attribute != cell.attribute) {
                    break;
                }
                ++count;
            }
            change_attribute(data, attribute, cell.attribute);
            attribute = cell.attribute;
            put_run(data, cell.character, count);
            column += count;
        }
    }

    // At most six bytes per cell and 24 row steps make 12024, which fits the two length bytes, low
    // byte first.
    const int length = int(data.size());
    std::vector<std::uint8_t> image = {std::uint8_t(canvas_columns), 0,
                                       std::uint8_t(canvas_rows),    0,
                                       std::uint8_t(length),         std::uint8_t(length >> 8)};
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

}  // namespace screen_images
