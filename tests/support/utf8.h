#pragma once
// The UTF-8 form of a code point of the Basic Multilingual Plane, as a terminal emulator's cell
// reports it.

#include <cstdint>
#include <string>

namespace test_support {

inline std::string utf8_of(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace test_support
