#include "platform/bios/video.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/bios/bios_data.h"
#include "platform/machine.h"

namespace bios {

namespace {

// What each adapter answers. Differences between the cards live here, not in branches.
struct AdapterProfile {
    std::string_view name;
    Adapter adapter;
    int mode;              // the text mode the machine starts in
    std::uint16_t crtc;    // CRT controller index port
    int character_height;  // scan lines of a character cell
    int dcc_active;        // display combination code, 0: the call is not supported
    bool ega_call;         // answers interrupt 10h AH = 12h, BL = 10h
    int ega_switches;      // CL of that call
    bool hercules_sync;    // bit 7 of 3BAh follows the vertical sync
};

// Switch settings 9 (1001b) are an EGA on an enhanced colour monitor, 0Bh (1011b) an EGA on a
// monochrome monitor; (CL AND 6) = 6 would be a CGA-type colour monitor.
constexpr AdapterProfile profiles[] = {
    {"vga", Adapter::Vga, 3, 0x3D4, 16, 0x08, true, 0x09, false},
    {"vga-mono", Adapter::VgaMono, 7, 0x3B4, 16, 0x07, true, 0x0B, false},
    {"ega", Adapter::Ega, 3, 0x3D4, 14, 0, true, 0x09, false},
    {"ega-mono", Adapter::EgaMono, 7, 0x3B4, 14, 0, true, 0x0B, false},
    {"cga", Adapter::Cga, 3, 0x3D4, 8, 0, false, 0, false},
    {"mda", Adapter::Mda, 7, 0x3B4, 14, 0, false, 0, false},
    {"hercules", Adapter::Hercules, 7, 0x3B4, 14, 0, false, 0, true},
    {"mcga", Adapter::Mcga, 3, 0x3D4, 16, 0x0C, false, 0, false},
};

const AdapterProfile& profile_of(Adapter adapter) {
    for (const AdapterProfile& p : profiles) {
        if (p.adapter == adapter) return p;
    }
    return profiles[0];
}

bool is_mono(Adapter adapter) {
    return profile_of(adapter).mode == 7;
}

// The BIOS keeps cursor shapes in the 8-line terms of a CGA in colour modes, and in the
// 14 lines of the monochrome adapter in mode 7.
int cursor_cell_lines(int mode) {
    return mode == 7 ? 14 : 8;
}

}  // namespace

std::optional<Adapter> adapter_from_name(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const AdapterProfile& p : profiles) {
        if (p.name == lower) return p.adapter;
    }
    return std::nullopt;
}

Video::Video(pc::Machine& machine) : machine_(machine) {
    adapter_ = machine.platform_settings().video;
    const AdapterProfile& p = profile_of(adapter_);
    pc::Memory& memory = machine_.memory();
    // Equipment word bits 4-5: 11b 80x25 monochrome, 10b 80x25 colour.
    std::uint16_t equipment = data::read_word(memory, data::equipment) & ~0x30;
    equipment |= is_mono(adapter_) ? 0x30 : 0x20;
    data::write_word(memory, data::equipment, equipment);
    data::write_word(memory, data::crtc_base, p.crtc);
    data::write_word(memory, data::character_height, std::uint16_t(p.character_height));
    if (p.ega_call) {
        data::write_byte(memory, data::ega_misc, is_mono(adapter_) ? 0x02 : 0x00);
        data::write_byte(memory, data::ega_switches, std::uint8_t(p.ega_switches));
    }
    set_mode(p.mode);
}

std::uint8_t* Video::text() {
    return machine_.memory().at(text_segment());
}

bool Video::set_mode(int mode) {
    const bool mono = is_mono(adapter_);
    if (mono ? mode != 7 : (mode != 2 && mode != 3)) return false;
    mode_ = mode;
    pc::Memory& memory = machine_.memory();
    data::write_byte(memory, data::video_mode, std::uint8_t(mode));
    data::write_word(memory, data::video_columns, screen_columns);
    data::write_word(memory, data::video_page_size, 0x1000);
    data::write_word(memory, data::video_page_start, 0);
    data::write_byte(memory, data::active_page, 0);
    data::write_byte(memory, data::video_rows, screen_rows - 1);
    // Mode register: 80 columns, video on, blink; mode 2 also turns the colour burst off.
    data::write_byte(memory, data::mode_control, mono ? 0x29 : (mode == 2 ? 0x2D : 0x29));
    for (int page = 0; page < 8; ++page) {
        data::write_word(memory, std::uint16_t(data::cursor_positions + 2 * page), 0);
    }
    std::uint8_t* cells = text();
    for (int i = 0; i < screen_cells; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
    if (mono) {
        set_cursor_shape(11, 12);
    } else {
        set_cursor_shape(6, 7);
    }
    touch();
    return true;
}

VideoModeInfo Video::video_mode() const {
    return VideoModeInfo{mode_, screen_columns, 0};
}

DisplayCombination Video::display_combination() const {
    const AdapterProfile& p = profile_of(adapter_);
    DisplayCombination result;
    if (p.dcc_active == 0) return result;
    result.supported = true;
    result.active_code = p.dcc_active;
    result.alternate_code = 0;
    return result;
}

EgaInformation Video::ega_information() const {
    const AdapterProfile& p = profile_of(adapter_);
    EgaInformation result;
    if (!p.ega_call) return result;
    result.answered = true;
    result.mono = is_mono(adapter_) ? 1 : 0;
    result.memory = 3;
    result.features = 0;
    result.switches = p.ega_switches;
    return result;
}

std::uint16_t Video::crtc_base() const {
    return data::read_word(machine_.memory(), data::crtc_base);
}

std::optional<std::uint8_t> Video::read_port(std::uint16_t port) {
    const AdapterProfile& p = profile_of(adapter_);
    const std::uint16_t decoded = is_mono(adapter_) ? mono_status_port : colour_status_port;
    if (port != decoded) return std::nullopt;
    // Each read moves the beam on: display-disabled flips every read, vertical retrace every
    // fourth, the Hercules sync bit every eighth.
    const unsigned n = reads_++;
    std::uint8_t value = (n & 1) ? status::display_disabled : 0;
    if (p.adapter != Adapter::Mda && p.adapter != Adapter::Hercules && ((n >> 2) & 1)) {
        value |= status::vertical_retrace;
    }
    if (p.hercules_sync && ((n >> 3) & 1)) value |= status::hercules_vsync;
    return value;
}

int Video::cursor_row() const {
    return data::read_byte(machine_.memory(), data::cursor_positions + 1);
}

int Video::cursor_column() const {
    return data::read_byte(machine_.memory(), data::cursor_positions);
}

void Video::set_cursor(int row, int column) {
    row = std::clamp(row, 0, screen_rows - 1);
    column = std::clamp(column, 0, screen_columns - 1);
    data::write_byte(machine_.memory(), data::cursor_positions, std::uint8_t(column));
    data::write_byte(machine_.memory(), data::cursor_positions + 1, std::uint8_t(row));
}

void Video::set_cursor_shape(int start_line, int end_line) {
    data::write_byte(machine_.memory(), data::cursor_start_line, std::uint8_t(start_line));
    data::write_byte(machine_.memory(), data::cursor_end_line, std::uint8_t(end_line));
}

int Video::cursor_start_line() const {
    return data::read_byte(machine_.memory(), data::cursor_start_line);
}

int Video::cursor_end_line() const {
    return data::read_byte(machine_.memory(), data::cursor_end_line);
}

bool Video::cursor_visible() const {
    const int start = cursor_start_line();
    const int end = cursor_end_line() & 0x1F;
    return (start & 0x20) == 0 && (start & 0x1F) <= end;
}

bool Video::cursor_block() const {
    const int start = cursor_start_line() & 0x1F;
    const int end = cursor_end_line() & 0x1F;
    return 2 * (end - start + 1) >= cursor_cell_lines(mode_);
}

}  // namespace bios
