#pragma once
// Stored screen images: full-screen text pictures kept inside the program in a run-length form.
//
// An image is three little-endian words (width in columns, height in rows, length of the data in
// bytes) followed by the data, a stream of codes:
//   00h-0Fh   the foreground (low four bits of the attribute) becomes this value
//   10h-17h   the background (bits 4-6) becomes the value minus 10h; blink stays as it is
//   18h       column 1 of the next row: the row start moves on by 160 bytes
//   19h n     n + 1 blanks in the current attribute
//   1Ah n c   n + 1 copies of character c in the current attribute
//   1Bh       toggles the blink bit (bit 7)
//   1Ch-1Fh   ignored
//   20h-FFh   that character in the current attribute, one cell
// The attribute starts at 00h and the position at the first cell. Cells the stream never
// reaches keep what was on the screen, so an image can cover only part of it.

#include <cstdint>
#include <functional>
#include <span>

namespace pc {
class Machine;
class Memory;
}  // namespace pc

namespace editor {

using StoredImage = std::span<const std::uint8_t>;

namespace image_code {
constexpr std::uint8_t background = 0x10;  // 10h-17h
constexpr std::uint8_t next_row = 0x18;
constexpr std::uint8_t blanks = 0x19;
constexpr std::uint8_t repeat = 0x1A;
constexpr std::uint8_t blink = 0x1B;
constexpr std::uint8_t first_character = 0x20;
}  // namespace image_code

constexpr int image_header_bytes = 6;
// One text row in the buffer, whatever the image's width word says.
constexpr int image_row_bytes = 160;

// Walks the code stream of `image` into the text buffer at `segment`:0 of `memory`, calling
// `before_cell` before every cell it writes. Offsets wrap within the segment as on the PC, so a
// stream running past the screen stays inside the video memory. A length word beyond the bytes
// at hand, or a code cut short of its operands, ends the walk.
void paint_image(StoredImage image, pc::Memory& memory, std::uint16_t segment,
                 const std::function<void()>& before_cell);

// The segment of the text buffer in a video mode: B000h in mode 7, B800h in modes 2 and 3, and
// 0 for any other mode, which has no 80x25 text buffer to draw into.
std::uint16_t text_segment_for_mode(int mode);

// Waits for the start of a horizontal retrace, reading the display status through
// `read_status` (port 3DAh), so that a write to a CGA's buffer does not show as snow. Each of its
// two waits gives up after a bounded number of readings, for a port that never changes.
void wait_for_retrace(const std::function<std::uint8_t()>& read_status);

// Draws `image` at the top left of the text screen in the current video mode; in a mode other
// than 2, 3 or 7 writes "Unsupported Video Mode" to standard output instead.
void draw_image(pc::Machine& machine, StoredImage image);

}  // namespace editor
