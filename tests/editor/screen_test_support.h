#pragma once
// Reading the text screen of a test cell by cell, rows and columns counted from 1.

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace editor_test {

class TextScreen {
public:
    explicit TextScreen(const std::uint8_t* cells) : cells_(cells) {}
    std::uint8_t character(int row, int column) const { return cells_[offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return cells_[offset(row, column) + 1]; }
    std::string text(int row, int column, int length) const {
        std::string out;
        for (int i = 0; i < length; ++i) out += char(character(row, column + i));
        return out;
    }

private:
    static int offset(int row, int column) { return ((row - 1) * 80 + column - 1) * 2; }
    const std::uint8_t* cells_;
};

// Fills the 80x25 cells at `cells` with a pattern no image draws.
inline void fill_with_marker(std::uint8_t* cells, std::uint8_t character = 0x01,
                             std::uint8_t attribute = 0x5A) {
    for (int i = 0; i < 2000; ++i) {
        cells[2 * i] = character;
        cells[2 * i + 1] = attribute;
    }
}

}  // namespace editor_test
