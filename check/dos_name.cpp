/*
 * Maps names between the host and DOS with string work alone; no folder is looked at. One
 * direction filters and cuts a host name into an 8.3 name, the other carries a new DOS extension
 * back onto the host name. Both directions and the numbering share one rule for where the last
 * extension begins.
 */
#include "check/dos_name.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace check {

namespace {

// Expects upper-cased input: lower-case letters, dots and blanks are not in the set and so are
// dropped by dos_part.
bool dos_name_character(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

// The limit counts the characters kept, not those read: "a b+c" gives "ABC".
std::string dos_part(std::string_view text, std::size_t most) {
    std::string part;
    for (const char c : dos::upper_dos(text)) {
        if (part.size() == most) break;
        if (dos_name_character(static_cast<unsigned char>(c))) part += c;
    }
    return part;
}

bool device_name(std::string_view stem) {
    static constexpr std::array<std::string_view, 12> devices = {"CON",  "PRN",  "AUX",  "NUL",
                                                                 "COM1", "COM2", "COM3", "COM4",
                                                                 "LPT1", "LPT2", "LPT3", "CLOCK$"};
    for (const std::string_view device : devices) {
        if (stem == device) return true;
    }
    return false;
}

// The position of the dot before the last extension; npos when there is none (a dot at the
// start only makes a hidden name, not an extension).
std::size_t extension_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

// With "my.long file.tar.gz" the last dot splits off "gz", the other dots and the blank drop out
// of the stem, and the result is "MYLONGFI.GZ".
std::string dos_name_for(std::string_view host_name) {
    const std::size_t dot = extension_dot(host_name);
    std::string stem = dos_part(host_name.substr(0, dot), 8);
    const std::string extension =
        dot == std::string_view::npos ? std::string() : dos_part(host_name.substr(dot + 1), 3);
    // Reached when no character of the stem is allowed, as for "+++.zip", which becomes
    // "UPLOAD.ZIP".
    if (stem.empty()) stem = "UPLOAD";
    // Cutting to 7 leaves room for the underscore within the 8 characters. The extension plays no
    // part: "con.txt" becomes "CON_.TXT".
    if (device_name(stem)) stem = stem.substr(0, 7) + "_";
    return extension.empty() ? stem : stem + "." + extension;
}

std::string host_name_after(std::string_view original_host_name, std::string_view new_dos_name) {
    const std::size_t new_dot = new_dos_name.rfind('.');
    if (new_dot == std::string_view::npos) return std::string(original_host_name);
    std::string extension(new_dos_name.substr(new_dot + 1));
    const std::size_t dot = extension_dot(original_host_name);
    const std::string_view stem = original_host_name.substr(0, dot);
    if (dot != std::string_view::npos) {
        const std::string_view old_extension = original_host_name.substr(dot + 1);
        // One capital letter in the old extension keeps the new one as it came: "game.zip" with
        // "GAME.ARJ" gives "game.arj", but "Game.Zip" gives "Game.ARJ". A host name without an
        // extension also gets it unchanged.
        bool lower = !old_extension.empty();
        for (const char c : old_extension) {
            if (c >= 'A' && c <= 'Z') lower = false;
        }
        if (lower) {
            for (char& c : extension) {
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            }
        }
    }
    return std::string(stem) + "." + extension;
}

std::string numbered_name(std::string_view name, int attempt) {
    if (attempt == 0) return std::string(name);
    // Only the last extension stays behind the number: "a.tar.gz" becomes "a.tar-1.gz", and
    // ".profile" becomes ".profile-1".
    const std::size_t dot = extension_dot(name);
    const std::string number = "-" + std::to_string(attempt);
    if (dot == std::string_view::npos) return std::string(name) + number;
    return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

}  // namespace check
