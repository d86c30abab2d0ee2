/*
 * Converts UTF-8 to CP437 by cutting the text into characters at their lead bytes and looking each
 * up in a table, built on first use from the opposite conversion.
 */
#include "check/utf8_text.h"

#include <map>

#include "platform/host/cp437.h"

namespace check {

namespace {

const std::map<std::string, char>& cp437_codes() {
    static const std::map<std::string, char> codes = [] {
        std::map<std::string, char> made;
        // Counts down so that, if two codes gave the same text, the lower one would be stored last
        // and win.
        for (int code = 255; code >= 1; --code)
            made[std::string(host::cp437_to_utf8(std::uint8_t(code)))] = char(code);
        return made;
    }();
    return codes;
}

}  // namespace

std::string utf8_to_cp437(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            out += char(lead);
            ++at;
            continue;
        }
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte counts as one and becomes "?".
        const std::size_t length = (lead >> 5) == 6    ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 1;
        const auto found = cp437_codes().find(std::string(text.substr(at, length)));
        out += found != cp437_codes().end() && length > 1 ? found->second : '?';
        at += length;
    }
    return out;
}

}  // namespace check
