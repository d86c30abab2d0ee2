/*
 * Cuts one entry out of the help text and paints it as a box straight into the text cells.
 * find_help_entry copies no text, so the help text must outlive the entry it returns. The number
 * of lines it collects sets the height of the box in paint_help_entry, and its limits on line
 * count and length keep the painting inside the screen.
 */
#include "editor/help.h"

#include <algorithm>
#include <string>

#include "editor/cp437.h"

namespace editor {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr int count_characters = 4;
constexpr int box_top_row = 7;
constexpr int box_left = 2;
constexpr int box_right = 79;
constexpr int text_column = 3;

// The number in the (up to) four characters after the comma: blanks, then decimal digits.
int read_count(std::string_view text) {
    // At most four characters count, and the first one that is no digit ends the number: " 12"
    // before a line end gives 12, and no digits give 0.
    text = text.substr(0, count_characters);
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    int count = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        count = count * 10 + (text[at] - '0');
        ++at;
    }
    return count;
}

void put(std::uint8_t* cells, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    // Each cell is a character byte and an attribute byte: row 7, column 2 lies at offset (6 * 80
    // + 1) * 2 = 962. There is no range check, so callers must stay on the screen.
    std::uint8_t* cell = cells + ((row - 1) * 80 + column - 1) * 2;
    cell[0] = character;
    cell[1] = attribute;
}

}  // namespace

HelpEntry find_help_entry(std::string_view help_text, int item) {
    HelpEntry entry;
    const std::size_t header = help_text.find("ITEM " + std::to_string(item));
    if (header == std::string_view::npos) return entry;
    const std::size_t comma = help_text.find(',', header);
    if (comma == std::string_view::npos) return entry;
    entry.found = true;

    const int count = std::min(read_count(help_text.substr(comma + 1)), help_max_lines);
    std::size_t at = help_text.find(line_end, comma);
    // The entry's text starts after the header's line end; without one, every line comes out
    // empty.
    at = at == std::string_view::npos ? help_text.size() : at + line_end.size();
    for (int i = 0; i < count; ++i) {
        // A file that ends early gives empty lines.
        const std::size_t end = std::min(help_text.find(line_end, at), help_text.size());
        const std::string_view line = help_text.substr(at, end - at);
        entry.lines.push_back(line.substr(0, help_max_line_length));
        // Stopping at the end of the text matters because substr throws when its start lies beyond
        // the size.
        at = std::min(end + line_end.size(), help_text.size());
    }
    return entry;
}

void paint_help_entry(std::uint8_t* cells, const HelpEntry& entry, std::uint8_t field_attr,
                      std::uint8_t help_attr) {
    const int count = int(entry.lines.size());
    // Three lines fill rows 8 to 10 with the bottom edge on row 11; the limit of 17 lines puts
    // that edge on row 25, the last one.
    const int bottom = box_top_row + count + 1;
    put(cells, box_top_row, box_left, cp437::double_vertical_top_left, field_attr);
    put(cells, bottom, box_left, cp437::double_vertical_bottom_left, field_attr);
    for (int column = box_left + 1; column < box_right; ++column) {
        put(cells, box_top_row, column, cp437::single_horizontal, field_attr);
        put(cells, bottom, column, cp437::single_horizontal, field_attr);
    }
    put(cells, box_top_row, box_right, cp437::double_vertical_top_right, field_attr);
    put(cells, bottom, box_right, cp437::double_vertical_bottom_right, field_attr);

    for (int i = 0; i < count; ++i) {
        const int row = box_top_row + 1 + i;
        put(cells, row, box_left, cp437::double_vertical, field_attr);
        put(cells, row, box_right, cp437::double_vertical, field_attr);
        std::uint8_t* line = cells + ((row - 1) * 80 + text_column - 1) * 2;
        // Only the line's own characters are written. A skipped short line, and the cells after a
        // longer one, keep the characters already on the screen.
        if (int(entry.lines[i].size()) > help_blank_line_length) {
            for (std::size_t k = 0; k < entry.lines[i].size(); ++k) {
                line[2 * k] = std::uint8_t(entry.lines[i][k]);
            }
        }
        for (int column = text_column; column < box_right; ++column) {
            line[2 * (column - text_column) + 1] = help_attr;
        }
    }
}

}  // namespace editor
