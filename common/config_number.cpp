/*
 * Parses a number in one pass from left to right and has no error result: parsing stops at the
 * first character that does not fit and keeps what was gathered.
 */
#include "common/config_number.h"

#include <cstddef>

namespace cfg {

namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::int16_t read_config_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    // Accumulated modulo 2^16, so a line of a million digits cannot overflow.
    std::uint16_t value = 0;
    if (at < text.size() && text[at] == '&') {
        // For &H3F8 the digits give 3, 63 and 1016. A lone & moves past the end, where the loop
        // below does not start, and gives 0.
        at += 2;
        for (; at < text.size(); ++at) {
            const int digit = hex_digit_value(text[at]);
            if (digit < 0) break;
            value = static_cast<std::uint16_t>(value * 16u + unsigned(digit));
        }
        return static_cast<std::int16_t>(value);
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = static_cast<std::uint16_t>(value * 10u + unsigned(text[at] - '0'));
    }
    // Negates modulo 2^16: 1 becomes 65535, which reads as -1 when signed.
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

}  // namespace cfg
