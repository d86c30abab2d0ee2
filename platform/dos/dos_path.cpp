/*
 * Turns DOS path text into components and resolves them against a folder, working on text alone
 * without asking the file system. parse_dos_path comes first: it takes off the drive, notes a
 * leading separator and cleans each component with drop_name_padding. It leaves ".." in place,
 * because only fold_dos_path knows the base folder it climbs from.
 */
#include "platform/dos/dos_path.h"

#include <utility>

#include "platform/dos/dos_error.h"

namespace dos {

std::string drop_name_padding(std::string_view component) {
    // A component with no blank and no final dot has no padding to drop.
    if (component.empty() ||
        (component.find(' ') == std::string_view::npos && component.back() != '.')) {
        return std::string(component);
    }
    std::string_view meant = component;
    while (!meant.empty() && meant.back() == ' ') meant.remove_suffix(1);
    // Has to come before the search for a dot: ".. " would otherwise show an empty name before its
    // first dot, be returned with its blank, and no longer match ".." in fold_dos_path.
    if (meant == "." || meant == "..") return std::string(meant);
    const std::size_t dot = meant.find('.');
    if (dot == std::string_view::npos) {
        return std::string(meant.empty() ? component : meant);
    }
    std::string_view name = meant.substr(0, dot);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return std::string(component);
    const std::string_view extension = meant.substr(dot + 1);
    std::string out(name);
    if (!extension.empty()) {
        out += '.';
        out += extension;
    }
    return out;
}

Error parse_dos_path(std::string_view text, DosPath& out) {
    out = DosPath{};
    if (text.empty() || text.find('\0') != std::string_view::npos) return Error::PathNotFound;
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = text[0];
        if (letter >= 'A' && letter <= 'Z') {
            out.drive = letter - 'A';
        } else if (letter >= 'a' && letter <= 'z') {
            out.drive = letter - 'a';
        } else {
            return Error::InvalidDrive;
        }
        text.remove_prefix(2);
    }
    // Tested after the drive is removed, so "C:DIR" is relative and "C:\DIR" absolute.
    out.absolute = !text.empty() && (text.front() == '\\' || text.front() == '/');
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\\/");
        std::string part = drop_name_padding(text.substr(0, end));
        // Leading, doubled and trailing separators yield empty parts, which are dropped here:
        // "\A\\B\" gives A and B.
        if (!part.empty() && part != ".") out.components.push_back(std::move(part));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return Error::None;
}

Error fold_dos_path(const std::vector<std::string>& base, const DosPath& path,
                    std::vector<std::string>& out) {
    out = path.absolute ? std::vector<std::string>{} : base;
    for (const std::string& part : path.components) {
        if (part == "..") {
            // On this error `out` holds what was folded so far: base A with "..\.." has already
            // lost A.
            if (out.empty()) return Error::PathNotFound;
            out.pop_back();
        } else {
            out.push_back(part);
        }
    }
    return Error::None;
}

std::string_view last_path_component(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace dos
