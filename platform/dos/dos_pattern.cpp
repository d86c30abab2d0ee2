// DOS 8.3 wildcard matching: both sides are spread into the 11 characters of a directory entry
// (8 name, 3 extension, blank-padded), "*" filling the rest of its field with "?", and a "?"
// matching any character or the padding, as DOS matches them.

#include <array>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"

namespace dos {

namespace {

using Fields = std::array<char, 11>;

void fill_field(std::string_view text, char* field, int width) {
    for (int i = 0; i < width; ++i) field[i] = ' ';
    int at = 0;
    for (const char c : text) {
        if (at == width) break;
        if (c == '*') {
            while (at < width) field[at++] = '?';
            break;
        }
        field[at++] = upper_dos(c);
    }
}

Fields spread(std::string_view text) {
    Fields fields{};
    if (text == "." || text == "..") {
        fields.fill(' ');
        for (std::size_t i = 0; i < text.size(); ++i) fields[i] = '.';
        return fields;
    }
    const std::size_t dot = text.find('.');
    fill_field(text.substr(0, dot), fields.data(), 8);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
    fill_field(ext, fields.data() + 8, 3);
    return fields;
}

}  // namespace

bool match_dos_pattern(std::string_view pattern, std::string_view name) {
    if (name.empty()) return false;
    const Fields want = spread(pattern);
    const Fields have = spread(name);
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] != '?' && want[i] != have[i]) return false;
    }
    return true;
}

}  // namespace dos
