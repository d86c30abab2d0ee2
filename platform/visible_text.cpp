/*
 * Copies text while turning control bytes into two printable characters; visible_text() is
 * append_visible() on a fresh string.
 */
#include "platform/visible_text.h"

namespace pc {

void append_visible(std::string& out, std::string_view text, std::string_view kept) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (!is_control_byte(byte) || kept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '^';
            out += char(byte ^ 0x40);  // 1Bh -> '[', 07h -> 'G', 7Fh -> '?'
        }
    }
}

std::string visible_text(std::string_view text, std::string_view kept) {
    std::string out;
    // The extra eighth is only a guess at the carets needed; the string still grows when there are
    // more.
    out.reserve(text.size() + text.size() / 8);
    append_visible(out, text, kept);
    return out;
}

}  // namespace pc
