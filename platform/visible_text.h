#pragma once
// Text from outside (names stored in an upload, what a host program prints about them) made
// fit to be shown: each control byte, 00h to 1Fh and 7Fh, is written in caret form ("^[" for
// ESC, "^G" for BEL, "^?" for DEL), so it can neither move the cursor, clear, recolour or retitle
// a screen, nor ring the bell or answer into the keyboard, and still shows what was there.
// Bytes 80h to FFh stay: in code page 437 they are letters and box glyphs, 9Bh is a cent sign,
// and the console draws every one of them as its glyph.

#include <string>
#include <string_view>

namespace pc {

// Whether `byte` is one of the control bytes above.
constexpr bool is_control_byte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Appends `text` to `out` with every control byte in caret form, except those listed in `kept`.
void append_visible(std::string& out, std::string_view text, std::string_view kept = {});

// `text` with every control byte in caret form, except those listed in `kept`.
std::string visible_text(std::string_view text, std::string_view kept = {});

}  // namespace pc
