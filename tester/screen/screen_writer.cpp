/*
 * Turns text with ANSI sequences into character and attribute bytes in the text cells. write()
 * feeds the parser, which calls back into print, control and sequence; these move the position,
 * change the current attribute and fill cells, and the cell model's cursor is placed once the
 * whole text is done. Positions are kept from 0 in screen coordinates and stay inside the current
 * window, whose edges are inclusive. The saved cursor is an offset from the window's corner
 * instead.
 */
#include "tester/screen/screen_writer.h"

#include <algorithm>
#include <cstring>

namespace screen {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) as PC colours.
constexpr std::uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

namespace bits {
// One attribute byte holds the foreground in bits 0 to 2, bright in bit 3, the background in bits
// 4 to 6 and blink in bit 7. Bright yellow (6) on blue (1) is therefore 0x1E.
constexpr std::uint8_t foreground = 0x07;
constexpr std::uint8_t bright = 0x08;
constexpr std::uint8_t background = 0x70;
constexpr std::uint8_t blink = 0x80;
}  // namespace bits

// A move count of 0 moves one step, as a missing one does.
int at_least_one(int value) {
    return value < 1 ? 1 : value;
}

}  // namespace

ScreenWriter::ScreenWriter(TextCells& cells) : cells_(cells) {
    reset();
}

// Makes the whole screen the window and takes over the cell model's cursor, so that output goes on
// from where it stands.
void ScreenWriter::reset() {
    parser_.reset();
    top_ = 0;
    left_ = 0;
    bottom_ = text_rows - 1;
    right_ = text_columns - 1;
    row_ = std::clamp(cells_.cursor_row(), top_, bottom_);
    column_ = std::clamp(cells_.cursor_column(), left_, right_);
    saved_row_ = 0;
    saved_column_ = 0;
    default_attribute_ = normal_attribute;
    attribute_ = normal_attribute;
    colour_mode_ = true;
}

void ScreenWriter::write(std::string_view text) {
    parser_.feed(text, *this);
    cells_.place_cursor(row_, column_);
    cells_.changed();
}

// Edges count from 1 and are inclusive. The bottom and right edges are clamped against the top and
// left ones already stored, so the window keeps at least one cell: top 10 with bottom 5 gives row
// 10 alone. The saved cursor is cleared because an offset from the old window could lie outside
// the new one.
void ScreenWriter::set_window(int top, int left, int bottom, int right) {
    top_ = std::clamp(top, 1, text_rows) - 1;
    bottom_ = std::clamp(bottom, top_ + 1, text_rows) - 1;
    left_ = std::clamp(left, 1, text_columns) - 1;
    right_ = std::clamp(right, left_ + 1, text_columns) - 1;
    row_ = top_;
    column_ = left_;
    saved_row_ = 0;
    saved_column_ = 0;
}

// Row and column count from 1 at the window's corner: in a window starting at screen row 5, row 3
// is screen row 7.
void ScreenWriter::move_to(int row, int column) {
    row_ = top_ + std::clamp(row, 1, bottom_ - top_ + 1) - 1;
    column_ = left_ + std::clamp(column, 1, right_ - left_ + 1) - 1;
}

// Writes in pieces that each fit the rest of the row. From column 0 of an 80-column window, 100
// characters go out as 80 and 20. The wrap comes as soon as the last column is filled, so a text
// ending exactly there leaves the position on the next row, and on the bottom row the window has
// already scrolled.
void ScreenWriter::print(const std::uint8_t* characters, std::size_t count) {
    while (count > 0) {
        const std::size_t room = std::size_t(right_ - column_ + 1);
        const std::size_t take = std::min(room, count);
        std::uint8_t* out = cell(row_, column_);
        for (std::size_t k = 0; k < take; ++k) {
            out[2 * k] = characters[k];
            out[2 * k + 1] = attribute_;
        }
        characters += take;
        count -= take;
        column_ += int(take);
        if (column_ > right_) {
            column_ = left_;
            next_row();
        }
    }
}

void ScreenWriter::control(std::uint8_t character) {
    switch (character) {
        case ansi::bs:
            backspace();
            break;
        case ansi::tab:
            tab();
            break;
        case ansi::lf:
            line_feed();
            break;
        case ansi::cr:
            carriage_return();
            break;
        case ansi::ff:
            form_feed();
            break;
        default:
            break;  // BEL: nothing is written
    }
}

// The parser passes at least one parameter, with 0 for a missing number, so parameters[0] can be
// read without a test.
void ScreenWriter::sequence(char final, const int* parameters, int count) {
    switch (final) {
        case 'A':
            cursor_up(at_least_one(parameters[0]));
            break;
        case 'B':
            cursor_down(at_least_one(parameters[0]));
            break;
        case 'C':
            cursor_forward(at_least_one(parameters[0]));
            break;
        case 'D':
            cursor_back(at_least_one(parameters[0]));
            break;
        case 'H':
        case 'f':
            cursor_position(at_least_one(parameters[0]),
                            count > 1 ? at_least_one(parameters[1]) : 1);
            break;
        case 'J':
            // The parameter is not looked at: any J blanks the whole window and moves to its top
            // left corner.
            erase_display();
            break;
        case 'K':
            erase_line();
            break;
        case 's':
            save_cursor();
            break;
        case 'u':
            restore_cursor();
            break;
        case 'm':
            select_graphic_rendition(parameters, count);
            break;
        default:
            break;  // any other final character: no effect
    }
}

void ScreenWriter::backspace() {
    if (column_ > left_) --column_;
}

void ScreenWriter::tab() {
    // Tab stops lie every 8 columns from the window's left edge: offset 3 goes to 8, and offset 78
    // in an 80-column window is held at 79. No cells are written.
    const int next = ((column_ - left_) / 8 + 1) * 8 + left_;
    column_ = std::min(next, right_);
}

void ScreenWriter::line_feed() {
    next_row();
}

void ScreenWriter::carriage_return() {
    column_ = left_;
}

void ScreenWriter::form_feed() {
    // The attribute must go back to the default first, because erase_display blanks with the
    // current one.
    attribute_ = default_attribute_;
    erase_display();
}

void ScreenWriter::cursor_up(int count) {
    row_ = std::max(top_, row_ - count);
}

// Stops at the bottom row; unlike a line feed, this never scrolls.
void ScreenWriter::cursor_down(int count) {
    row_ = std::min(bottom_, row_ + count);
}

void ScreenWriter::cursor_forward(int count) {
    column_ = std::min(right_, column_ + count);
}

void ScreenWriter::cursor_back(int count) {
    column_ = std::max(left_, column_ - count);
}

void ScreenWriter::cursor_position(int row, int column) {
    move_to(row, column);
}

void ScreenWriter::erase_display() {
    for (int r = top_; r <= bottom_; ++r) blank(r, left_, right_, attribute_);
    row_ = top_;
    column_ = left_;
}

void ScreenWriter::erase_line() {
    // Blanks from the cursor to the window's right edge, whatever the parameter, and leaves the
    // cursor where it is.
    blank(row_, column_, right_, attribute_);
}

void ScreenWriter::save_cursor() {
    saved_row_ = row_ - top_;
    saved_column_ = column_ - left_;
}

void ScreenWriter::restore_cursor() {
    // Without an earlier save both offsets are 0, which leads to the window's top left corner. The
    // offsets are kept, so a restore can be repeated.
    row_ = top_ + saved_row_;
    column_ = left_ + saved_column_;
}

void ScreenWriter::select_graphic_rendition(const int* parameters, int count) {
    if (!colour_mode_) return;
    // The parameters act in order on a copy, and a 0 in the middle drops what came before it. A
    // sequence without numbers arrives as a single 0 and so resets. Codes not handled here are
    // passed over.
    std::uint8_t a = attribute_;
    for (int i = 0; i < count; ++i) {
        const int p = parameters[i];
        if (p == 0) {
            a = default_attribute_;
        } else if (p == 1) {
            a |= bits::bright;
        } else if (p == 5) {
            a |= bits::blink;
        } else if (p >= 30 && p <= 37) {
            a = std::uint8_t((a & ~bits::foreground) | pc_colour[p - 30]);
        } else if (p >= 40 && p <= 47) {
            a = std::uint8_t((a & ~bits::background) | (pc_colour[p - 40] << 4));
        }
    }
    // A foreground of the background's colour would be invisible: it is made bright.
    if ((a & bits::bright) == 0 && (a & bits::foreground) == ((a & bits::background) >> 4)) {
        // Blue on blue, 0x11, becomes 0x19. The test runs after the whole list, so 34;44;37 is
        // judged as white on blue and left alone. The bit stays set afterwards: 31;41 followed by
        // a separate 40 gives bright red on black.
        a |= bits::bright;
    }
    attribute_ = a;
}

void ScreenWriter::next_row() {
    if (row_ < bottom_) {
        ++row_;
    } else {
        scroll_up();
    }
}

void ScreenWriter::scroll_up() {
    const int width_bytes = 2 * (right_ - left_ + 1);
    // Going from the top down, each row is read before it is overwritten. Only the window's
    // columns move, and a window of one row is simply blanked.
    for (int r = top_; r < bottom_; ++r) {
        std::memmove(cell(r, left_), cell(r + 1, left_), std::size_t(width_bytes));
    }
    blank(bottom_, left_, right_, attribute_);
}

// Both columns are inclusive and count from 0 on the screen, not from the window's edge.
void ScreenWriter::blank(int row, int first_column, int last_column, std::uint8_t attribute) {
    std::uint8_t* out = cell(row, first_column);
    for (int c = first_column; c <= last_column; ++c, out += 2) {
        out[0] = ' ';
        out[1] = attribute;
    }
}

}  // namespace screen
