#pragma once
// GIF files for the tests, built block by block.

#include <cstdint>
#include <string>

namespace test_support {

inline std::string le16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Data sub-blocks of `bytes` in pieces of up to 255, ended by the 0 block.
inline std::string sub_blocks(const std::string& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::string piece = bytes.substr(at, 255);
        out += static_cast<char>(piece.size());
        out += piece;
    }
    out += '\0';
    return out;
}

struct GifPicture {
    std::string signature = "GIF89a";
    int width = 640;
    int height = 480;
    int colour_bits = 3;  // colours = 2 to the power (this + 1)
    bool global_table = true;
    std::uint8_t extra_flags = 0;  // ORed into the screen descriptor's flags
    std::uint8_t aspect = 0;       // byte 12
    std::string blocks_before_image;
    bool local_table = false;
    std::string pixels = std::string(600, '\x55');  // stands for the LZW data
    std::string after_image = ";";
};

inline std::string graphic_control_extension() {
    return std::string("\x21\xF9\x04\x01\x0A\x00\x00", 7) + '\0';
}

inline std::string comment_extension(const std::string& text) {
    return std::string("\x21\xFE") + sub_blocks(text);
}

inline std::string gif_bytes(const GifPicture& p) {
    std::string out = p.signature + le16(p.width) + le16(p.height);
    const int colours = 1 << (p.colour_bits + 1);
    out += static_cast<char>((p.global_table ? 0x80 : 0) | p.extra_flags | p.colour_bits);
    out += '\0';  // background colour
    out += static_cast<char>(p.aspect);
    if (p.global_table) out += std::string(std::size_t(3 * colours), '\x11');
    out += p.blocks_before_image;
    out += ',';
    out += le16(0) + le16(0) + le16(p.width) + le16(p.height);
    out += static_cast<char>(p.local_table ? 0x80 | 1 : 0);  // a local table of 4 colours
    if (p.local_table) out += std::string(12, '\x22');
    out += '\x08';  // LZW code size
    out += sub_blocks(p.pixels);
    out += p.after_image;
    return out;
}

}  // namespace test_support
