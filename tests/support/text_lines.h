#pragma once
// Texts as PCBoard's files hold them: lines ended by CR LF, fields blank-padded to a width.

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// Text of `lines`, each ended by CR LF.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// `text` cut or blank-padded to `width` characters.
inline std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

}  // namespace test_support
