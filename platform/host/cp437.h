#pragma once
// Code page 437 as the PC's character generator draws it, in UTF-8: the glyphs of the control
// codes (01h smiley ... 1Fh triangle), the letters, and the box-drawing and block characters.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The UTF-8 form of one CP437 character. 00h is drawn as a blank.
std::string_view cp437_to_utf8(std::uint8_t character);
// A whole CP437 byte string in UTF-8.
std::string cp437_string_to_utf8(std::string_view text);

}  // namespace host
