/*
 * Turns a run-length coded text picture into character and attribute bytes in video memory.
 * paint_image bounds the data by its header, then makes one pass over the codes: some only change
 * the attribute or the position, others emit cells through one shared lambda. The remaining
 * functions pick a buffer segment and time a write to a retrace; paint_image calls neither, so its
 * caller combines them.
 */
#include "editor/stored_image.h"

#include <algorithm>

#include "platform/machine.h"

namespace editor {

namespace {

int read_word(StoredImage image, int offset) {
    return image[offset] | (image[offset + 1] << 8);
}

constexpr std::uint8_t display_disabled = 0x01;  // 3DAh bit 0: a retrace is under way
constexpr int retrace_readings = 0x10000;

}  // namespace

void paint_image(StoredImage image, pc::Memory& memory, std::uint16_t segment,
                 const std::function<void()>& before_cell) {
    if (image.size() < image_header_bytes) return;
    // The smaller of the stated length and the bytes at hand: a length word of 500 in a 106-byte
    // image gives 100, which keeps the subspan in range.
    const int length = std::min<int>(read_word(image, 4), int(image.size()) - image_header_bytes);
    const StoredImage data = image.subspan(image_header_bytes, length);

    std::uint8_t attribute = 0x00;
    std::uint16_t row_start = 0;
    std::uint16_t write = 0;
    const auto put = [&](std::uint8_t character, int count) {
        for (int i = 0; i < count; ++i) {
            before_cell();
            *memory.at(segment, write) = character;
            *memory.at(segment, std::uint16_t(write + 1)) = attribute;
            write = std::uint16_t(write + 2);
        }
    };

    for (std::size_t at = 0; at < data.size(); ++at) {
        const std::uint8_t code = data[at];
        if (code >= image_code::first_character) {
            put(code, 1);
        } else if (code < image_code::background) {
            attribute = std::uint8_t((attribute & 0xF0) | code);
        } else if (code < image_code::next_row) {
            // The mask keeps blink and foreground: attribute 9Eh with code 14h gives 8Eh | 40h =
            // CEh.
            attribute = std::uint8_t((attribute & 0x8F) | ((code - image_code::background) << 4));
        } else if (code == image_code::next_row) {
            // Moves from the row's start, not from the write position, so a short or overlong row
            // does not shift the next.
            row_start = std::uint16_t(row_start + image_row_bytes);
            write = row_start;
        } else if (code == image_code::blanks) {
            if (at + 1 >= data.size()) break;
            put(' ', data[++at] + 1);
        } else if (code == image_code::repeat) {
            if (at + 2 >= data.size()) break;
            const int count = data[at + 1] + 1;
            put(data[at + 2], count);
            at += 2;
        } else if (code == image_code::blink) {
            attribute ^= 0x80;
        }
        // 1Ch-1Fh: nothing.
    }
}

std::uint16_t text_segment_for_mode(int mode) {
    if (mode == 7) return 0xB000;
    if (mode == 2 || mode == 3) return 0xB800;
    return 0;
}

void wait_for_retrace(const std::function<std::uint8_t()>& read_status) {
    // Let a retrace under way pass, then catch the start of the next one.
    for (int i = 0; i < retrace_readings && (read_status() & display_disabled) != 0; ++i) {
    }
    for (int i = 0; i < retrace_readings && (read_status() & display_disabled) == 0; ++i) {
    }
}

}  // namespace editor
