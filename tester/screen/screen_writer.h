#pragma once
// The local screen writer: every local output of the tester goes through it. It writes texts
// that may hold ANSI sequences straight into the text cells, inside a window, with a cursor,
// a default and a current attribute and a colour mode. ansi_sequences.md lists what it
// understands.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tester/screen/ansi_parser.h"
#include "tester/screen/text_cells.h"

namespace screen {

class ScreenWriter {
public:
    static constexpr std::uint8_t normal_attribute = 0x07;

    explicit ScreenWriter(TextCells& cells);

    // Whole screen as the window, attribute 7 as default and current attribute, colour mode
    // on, no sequence pending; the cursor stays where the hardware cursor is.
    void reset();

    // Interprets `text` and then puts the hardware cursor where the writer's cursor is.
    void write(std::string_view text);

    // Rows and columns of the screen, 1-based; the cursor moves to the window's top left.
    void set_window(int top, int left, int bottom, int right);
    // Cursor inside the window, 1-based and relative to it; moves are clipped to the window.
    int row() const { return row_ - top_ + 1; }
    int column() const { return column_ - left_ + 1; }
    void move_to(int row, int column);

    std::uint8_t attribute() const { return attribute_; }
    std::uint8_t default_attribute() const { return default_attribute_; }
    // On: "m" sequences change the current attribute. Off: they are read and ignored.
    bool colour_mode() const { return colour_mode_; }
    void set_colour_mode(bool on) { colour_mode_ = on; }

    // The executor, called by the parser.
    void print(const std::uint8_t* characters, std::size_t count);
    void control(std::uint8_t character);
    void sequence(char final, const int* parameters, int count);

private:
    // One function per control character and per sequence.
    void backspace();
    void tab();
    void line_feed();
    void carriage_return();
    void form_feed();
    void cursor_up(int count);
    void cursor_down(int count);
    void cursor_forward(int count);
    void cursor_back(int count);
    void cursor_position(int row, int column);
    void erase_display();
    void erase_line();
    void save_cursor();
    void restore_cursor();
    void select_graphic_rendition(const int* parameters, int count);

    void next_row();
    void scroll_up();
    void blank(int row, int first_column, int last_column, std::uint8_t attribute);
    std::uint8_t* cell(int row, int column) {
        return cells_.cells() + 2 * (row * text_columns + column);
    }

    TextCells& cells_;
    AnsiParser parser_;
    // Window and cursor, 0-based screen coordinates.
    int top_ = 0;
    int left_ = 0;
    int bottom_ = text_rows - 1;
    int right_ = text_columns - 1;
    int row_ = 0;
    int column_ = 0;
    // "ESC [ s" position, relative to the window.
    int saved_row_ = 0;
    int saved_column_ = 0;
    std::uint8_t default_attribute_ = normal_attribute;
    std::uint8_t attribute_ = normal_attribute;
    bool colour_mode_ = true;
};

}  // namespace screen
