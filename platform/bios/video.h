#pragma once
// Video BIOS (interrupt 10h) and the text memory of the 80x25 mode: B800h in modes 2 and 3,
// B000h in mode 7. A cell is two bytes: the CP437 character, then the attribute.
//
// The adapter is the one DOS_VIDEO names; the BIOS calls, the BIOS data area and the display
// status ports all answer as that adapter would.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {
class Machine;
}

namespace bios {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_columns * screen_rows;
constexpr int screen_bytes = screen_cells * 2;

enum class Adapter { Vga, VgaMono, Ega, EgaMono, Cga, Mda, Hercules, Mcga };

// "vga", "ega-mono", ... as DOS_VIDEO spells them (any case); nullopt for an unknown name.
std::optional<Adapter> adapter_from_name(std::string_view name);

// Interrupt 10h, AH = 0Fh.
struct VideoModeInfo {
    int mode = 3;
    int columns = 80;
    int page = 0;
};

// Interrupt 10h, AX = 1A00h. `supported` is AL = 1Ah on return; the codes are BL and BH.
struct DisplayCombination {
    bool supported = false;
    int active_code = 0;     // 01h MDA, 02h CGA, 04h EGA colour, 05h EGA mono,
    int alternate_code = 0;  // 07h VGA mono, 08h VGA colour, 0Bh MCGA mono, 0Ch MCGA colour
};

// Interrupt 10h, AH = 12h, BL = 10h. An adapter without the call leaves BL at 10h.
struct EgaInformation {
    bool answered = false;
    int mono = 0;      // BH: 0 colour mode, 1 monochrome mode
    int memory = 0;    // BL: 0 = 64K ... 3 = 256K
    int features = 0;  // CH: feature connector bits
    int switches = 0;  // CL: switch settings
};

// Display status ports.
constexpr std::uint16_t mono_status_port = 0x3BA;
constexpr std::uint16_t colour_status_port = 0x3DA;
namespace status {
constexpr std::uint8_t display_disabled = 0x01;  // horizontal or vertical retrace under way
constexpr std::uint8_t vertical_retrace = 0x08;  // colour and EGA/VGA adapters
constexpr std::uint8_t hercules_vsync = 0x80;    // Hercules only: vertical sync, active low
}  // namespace status

class Video {
public:
    explicit Video(pc::Machine& machine);

    Adapter adapter() const { return adapter_; }
    int mode() const { return mode_; }
    bool monochrome() const { return mode_ == 7; }
    std::uint16_t text_segment() const { return mode_ == 7 ? 0xB000 : 0xB800; }
    // The 4000 bytes of the visible text page.
    std::uint8_t* text();

    // Interrupt 10h, AH = 00h: 2 and 3 on a colour adapter, 7 on a monochrome one. Clears the
    // screen, homes the cursor and gives it the mode's default shape. False: mode refused.
    bool set_mode(int mode);
    VideoModeInfo video_mode() const;
    DisplayCombination display_combination() const;
    EgaInformation ega_information() const;
    // The CRT controller's index port, as the BIOS data area holds it.
    std::uint16_t crtc_base() const;
    // Reads of 3BAh and 3DAh; nullopt for a port the adapter does not decode (it reads FFh).
    // The retrace bits toggle from one read to the next, so every wait for them ends.
    std::optional<std::uint8_t> read_port(std::uint16_t port);

    // Cursor position, 0-based, as the BIOS keeps it in the data area.
    int cursor_row() const;
    int cursor_column() const;
    void set_cursor(int row, int column);
    // Cursor shape in scan lines (start > end or start bit 5 set hides it).
    void set_cursor_shape(int start_line, int end_line);
    int cursor_start_line() const;
    int cursor_end_line() const;
    bool cursor_visible() const;
    // True for a cursor covering at least half the character cell, false for an underline.
    bool cursor_block() const;

    // Marks the text memory changed so the presenter repaints it.
    void touch() { ++generation_; }
    unsigned generation() const { return generation_; }

private:
    pc::Machine& machine_;
    Adapter adapter_ = Adapter::Vga;
    int mode_ = 3;
    unsigned reads_ = 0;
    unsigned generation_ = 0;
};

}  // namespace bios
