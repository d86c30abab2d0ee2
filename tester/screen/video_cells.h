#pragma once
// The cell model over the PC's text memory (B800h, or B000h in mode 7) and the BIOS cursor.

#include "tester/screen/text_cells.h"

namespace pc {
class Machine;
}

namespace screen {

class VideoCells : public TextCells {
public:
    explicit VideoCells(pc::Machine& machine);

    std::uint8_t* cells() override;
    // Marks the text memory changed and lets the platform show it.
    void changed() override;
    int cursor_row() const override;
    int cursor_column() const override;
    void place_cursor(int row, int column) override;
    int cursor_start_line() const override;
    int cursor_end_line() const override;
    void set_cursor_shape(int start_line, int end_line) override;
    void set_cursor_visible(bool visible) override;
    bool snowy() const override;
    void wait_for_retrace() override;
    void repaint() override;

private:
    pc::Machine& machine_;
};

}  // namespace screen
