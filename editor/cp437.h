#pragma once
// Code page 437 characters the editor's screens are drawn with.

#include <cstdint>

namespace cp437 {

constexpr std::uint8_t single_horizontal = 0xC4;    // ─
constexpr std::uint8_t single_vertical = 0xB3;      // │
constexpr std::uint8_t single_top_left = 0xDA;      // ┌
constexpr std::uint8_t single_top_right = 0xBF;     // ┐
constexpr std::uint8_t single_bottom_left = 0xC0;   // └
constexpr std::uint8_t single_bottom_right = 0xD9;  // ┘
constexpr std::uint8_t single_left_tee = 0xB4;      // ┤ (a line ending on the right)
constexpr std::uint8_t single_right_tee = 0xC3;     // ├ (a line starting on the left)

constexpr std::uint8_t double_vertical = 0xBA;               // ║
constexpr std::uint8_t double_vertical_top_left = 0xD6;      // ╓
constexpr std::uint8_t double_vertical_top_right = 0xB7;     // ╖
constexpr std::uint8_t double_vertical_bottom_left = 0xD3;   // ╙
constexpr std::uint8_t double_vertical_bottom_right = 0xBD;  // ╜

constexpr std::uint8_t lower_half_block = 0xDC;  // ▄
constexpr std::uint8_t upper_half_block = 0xDF;  // ▀

}  // namespace cp437
