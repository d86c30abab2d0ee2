#pragma once
// Video BIOS (interrupt 10h) and the text memory of the 80x25 mode: B800h in modes 2 and 3,
// B000h in mode 7. A cell is two bytes: the CP437 character, then the attribute.

#include <cstdint>

namespace pc {
class Machine;
}

namespace bios {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_columns * screen_rows;

enum class Adapter { Vga, VgaMono, Ega, EgaMono, Cga, Mda, Hercules, Mcga };

class Video {
public:
    explicit Video(pc::Machine& machine);

    Adapter adapter() const { return adapter_; }
    int mode() const { return mode_; }
    std::uint16_t text_segment() const { return mode_ == 7 ? 0xB000 : 0xB800; }
    // The 4000 bytes of the visible text page.
    std::uint8_t* text();

    // Cursor position, 0-based, as the BIOS keeps it in the data area.
    int cursor_row() const;
    int cursor_column() const;
    void set_cursor(int row, int column);
    // Cursor shape in scan lines (start > end or start bit 5 set hides it).
    void set_cursor_shape(int start_line, int end_line);
    int cursor_start_line() const;
    int cursor_end_line() const;

    // Marks the text memory changed so the presenter repaints it.
    void touch();

private:
    pc::Machine& machine_;
    Adapter adapter_ = Adapter::Vga;
    int mode_ = 3;
};

}  // namespace bios
