#pragma once
// The processor registers a DOS program hands to a driver and gets back from it.

#include <cstdint>

namespace mem {

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t ds = 0;
    std::uint16_t es = 0;

    std::uint8_t ah() const { return std::uint8_t(ax >> 8); }
    std::uint8_t al() const { return std::uint8_t(ax); }
    void set_ah(std::uint8_t value) { ax = std::uint16_t((ax & 0x00FF) | (value << 8)); }
    void set_al(std::uint8_t value) { ax = std::uint16_t((ax & 0xFF00) | value); }
    std::uint8_t bl() const { return std::uint8_t(bx); }
    void set_bl(std::uint8_t value) { bx = std::uint16_t((bx & 0xFF00) | value); }
};

// Little-endian words and double words in the machine's memory.
inline std::uint16_t read_word(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t read_dword(const std::uint8_t* p) {
    return std::uint32_t(read_word(p)) | (std::uint32_t(read_word(p + 2)) << 16);
}
inline void write_word(std::uint8_t* p, std::uint16_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}
inline void write_dword(std::uint8_t* p, std::uint32_t value) {
    write_word(p, std::uint16_t(value));
    write_word(p + 2, std::uint16_t(value >> 16));
}

}  // namespace mem
