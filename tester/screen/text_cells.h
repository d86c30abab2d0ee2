#pragma once
// The cell model under the local screen: 80 x 25 cells of two bytes (the CP437 character, then
// the attribute), row by row, plus the hardware cursor. The PC's text memory implements it
// (video_cells.h); tests and benchmarks use a plain buffer.

#include <array>
#include <cstdint>

namespace screen {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int text_cells = text_columns * text_rows;
constexpr int text_bytes = text_cells * 2;

class TextCells {
public:
    virtual ~TextCells() = default;

    // The 4000 bytes of the visible page.
    virtual std::uint8_t* cells() = 0;
    // Called after a batch of writes into cells(), so the display can show them.
    virtual void changed() {}

    // Hardware cursor, 0-based.
    virtual int cursor_row() const = 0;
    virtual int cursor_column() const = 0;
    virtual void place_cursor(int row, int column) = 0;
    // Cursor shape in scan lines, as the BIOS keeps it.
    virtual int cursor_start_line() const = 0;
    virtual int cursor_end_line() const = 0;
    virtual void set_cursor_shape(int start_line, int end_line) = 0;
    // Shows the cursor in the mode's normal shape, or hides it.
    virtual void set_cursor_visible(bool visible) = 0;

    // True where the adapter shows snow unless reads and writes wait for a retrace (CGA).
    virtual bool snowy() const { return false; }
    // Waits for the start of the next horizontal retrace.
    virtual void wait_for_retrace() {}

    // Shows the whole screen again (after a child program has used the display).
    virtual void repaint() {}
};

// A plain buffer of cells, blank in attribute 07h, with the cursor kept in fields.
class BufferCells : public TextCells {
public:
    BufferCells() {
        for (int i = 0; i < text_cells; ++i) {
            bytes_[2 * i] = ' ';
            bytes_[2 * i + 1] = 0x07;
        }
    }

    std::uint8_t* cells() override { return bytes_.data(); }
    void changed() override { ++changes_; }
    int cursor_row() const override { return row_; }
    int cursor_column() const override { return column_; }
    void place_cursor(int row, int column) override {
        row_ = row;
        column_ = column;
    }
    int cursor_start_line() const override { return start_line_; }
    int cursor_end_line() const override { return end_line_; }
    void set_cursor_shape(int start_line, int end_line) override {
        start_line_ = start_line;
        end_line_ = end_line;
    }
    void set_cursor_visible(bool visible) override {
        if (visible) {
            set_cursor_shape(6, 7);
        } else {
            set_cursor_shape(0x20, 0);
        }
    }

    // 1-based, as the screen's rows and columns are counted.
    std::uint8_t character(int row, int column) const {
        return bytes_[2 * ((row - 1) * text_columns + column - 1)];
    }
    std::uint8_t attribute(int row, int column) const {
        return bytes_[2 * ((row - 1) * text_columns + column - 1) + 1];
    }
    int changes() const { return changes_; }

private:
    std::array<std::uint8_t, text_bytes> bytes_{};
    int row_ = 0;
    int column_ = 0;
    int start_line_ = 6;
    int end_line_ = 7;
    int changes_ = 0;
};

}  // namespace screen
