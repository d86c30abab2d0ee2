#pragma once
// The number rule of the configuration file, also used for pcboard.dat: leading blanks, an
// optional sign and decimal digits up to the first non-digit; or "&", one skipped character
// (the H of &H3F8) and hexadecimal digits up to the first non-hex character. Anything that is
// not a number reads as its leading digits, or 0. The value keeps its low 16 bits, signed.

#include <cstdint>
#include <string_view>

namespace cfg {

std::int16_t read_config_number(std::string_view text);

}  // namespace cfg
