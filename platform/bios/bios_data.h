#pragma once
// The BIOS data area at segment 0040h: the fields the hosted BIOS keeps there, so that code
// reading them directly (the tick count, the CRT controller base) sees what the BIOS sees.

#include <cstdint>

#include "platform/machine.h"

namespace bios::data {

constexpr std::uint16_t segment = 0x0040;

constexpr std::uint16_t equipment = 0x10;        // word; bits 4-5: initial video mode
constexpr std::uint16_t keyboard_flags = 0x17;   // byte; shift states
constexpr std::uint16_t keyboard_head = 0x1A;    // word; offset of the next key to read
constexpr std::uint16_t keyboard_tail = 0x1C;    // word; offset of the next free slot
constexpr std::uint16_t keyboard_buffer = 0x1E;  // 16 words of scan code + character
constexpr std::uint16_t keyboard_buffer_end = 0x3E;
constexpr std::uint16_t video_mode = 0x49;         // byte
constexpr std::uint16_t video_columns = 0x4A;      // word
constexpr std::uint16_t video_page_size = 0x4C;    // word; bytes of one page
constexpr std::uint16_t video_page_start = 0x4E;   // word; offset of the active page
constexpr std::uint16_t cursor_positions = 0x50;   // 8 words: column, then row, per page
constexpr std::uint16_t cursor_end_line = 0x60;    // byte
constexpr std::uint16_t cursor_start_line = 0x61;  // byte
constexpr std::uint16_t active_page = 0x62;        // byte
constexpr std::uint16_t crtc_base = 0x63;          // word; 3B4h monochrome, 3D4h colour
constexpr std::uint16_t mode_control = 0x65;       // byte; last value of the mode register
constexpr std::uint16_t tick_count = 0x6C;         // dword
constexpr std::uint16_t midnight_flag = 0x70;      // byte
constexpr std::uint16_t keyboard_start = 0x80;     // word; start of the keyboard buffer
constexpr std::uint16_t keyboard_end = 0x82;       // word; end of the keyboard buffer
constexpr std::uint16_t video_rows = 0x84;         // byte; rows minus one (EGA and later)
constexpr std::uint16_t character_height = 0x85;   // word; scan lines per character
constexpr std::uint16_t ega_misc = 0x87;           // byte; bit 1 set: monochrome monitor
constexpr std::uint16_t ega_switches = 0x88;       // byte; low nibble: switch settings

inline std::uint8_t read_byte(pc::Memory& memory, std::uint16_t offset) {
    return *memory.at(segment, offset);
}
inline void write_byte(pc::Memory& memory, std::uint16_t offset, std::uint8_t value) {
    *memory.at(segment, offset) = value;
}
inline std::uint16_t read_word(pc::Memory& memory, std::uint16_t offset) {
    const std::uint8_t* p = memory.at(segment, offset);
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline void write_word(pc::Memory& memory, std::uint16_t offset, std::uint16_t value) {
    std::uint8_t* p = memory.at(segment, offset);
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}
inline std::uint32_t read_dword(pc::Memory& memory, std::uint16_t offset) {
    return read_word(memory, offset) | (std::uint32_t(read_word(memory, offset + 2)) << 16);
}
inline void write_dword(pc::Memory& memory, std::uint16_t offset, std::uint32_t value) {
    write_word(memory, offset, std::uint16_t(value));
    write_word(memory, offset + 2, std::uint16_t(value >> 16));
}

}  // namespace bios::data
