/*
 * Decides what a host file is called in DOS, and checks or alters names by the 8.3 rules.
 * folder_dos_names works in three passes: names already in upper-case DOS form claim their
 * spelling, then one keeper is picked for each other valid spelling, then the rest get hashed
 * aliases. The passes share the set of taken names, so their order decides who wins a spelling.
 * Nothing is kept between calls.
 */
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace dos {

namespace {

constexpr std::string_view device_names[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                             "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

// Exactly 32 digits, so five bits of the hash always pick one.
constexpr std::string_view alias_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash and so the alias.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Six characters from the hash of the whole host name.
std::string alias_stem(std::string_view host_name) {
    std::uint64_t hash = fnv1a(host_name);
    // The stem uses only the low 30 bits (six digits of five bits), so the high half is folded in
    // first.
    hash ^= hash >> 32;
    std::string stem;
    for (int i = 0; i < 6; ++i) {
        stem += alias_digits[hash & 31];
        hash >>= 5;
    }
    return stem;
}

// The first three DOS characters of the last extension ("my file.tar.gz" -> "GZ"); a leading
// dot alone (".profile") does not start an extension.
std::string alias_extension(std::string_view host_name) {
    const std::size_t dot = host_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext;
    for (const char c : host_name.substr(dot + 1)) {
        if (ext.size() == 3) break;
        // Other characters are skipped and do not end the extension: "a.t+x+t" gives "TXT".
        if (is_dos_name_char(c)) ext += c;
    }
    return upper_dos(ext);
}

std::string alias_text(const std::string& stem, int number, const std::string& ext) {
    const std::string tail = "~" + std::to_string(number);
    // The stem gives way to the number: six characters fit before "~7", five before "~12". Capping
    // the tail at 7 keeps at least one stem character and the unsigned subtraction from wrapping.
    std::string name = stem.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
    if (!ext.empty()) name += "." + ext;
    return name;
}

}  // namespace

bool is_dos_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view extra = "!#$%&'()-@^_`{}~";
    return extra.find(c) != std::string_view::npos;
}

bool is_device_name(std::string_view name) {
    // Only the text before the first dot counts, so "con.txt" is the device CON; without a dot
    // find gives npos and the whole name is compared.
    const std::string base = upper_dos(name.substr(0, name.find('.')));
    return std::find(std::begin(device_names), std::end(device_names), base) !=
           std::end(device_names);
}

bool is_valid_dos_name(std::string_view host_name) {
    const std::size_t dot = host_name.find('.');
    const std::string_view base = host_name.substr(0, dot);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos) {
        const std::string_view ext = host_name.substr(dot + 1);
        // A dot must be followed by an extension, and only one dot may occur: "README." and
        // "A.B.C" both fail and so get aliases.
        if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
        if (!std::all_of(ext.begin(), ext.end(), is_dos_name_char)) return false;
    }
    if (!std::all_of(base.begin(), base.end(), is_dos_name_char)) return false;
    return !is_device_name(host_name);
}

bool is_creatable_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    constexpr std::string_view refused = "\"*+,/:;<=>?[\\]|";
    for (const char c : name) {
        // Compared as unsigned, since a byte above 127 could otherwise be negative and pass for a
        // control byte.
        if (static_cast<unsigned char>(c) < 0x20 || refused.find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> folder_dos_names(const std::vector<std::string>& host_names) {
    const std::size_t count = host_names.size();
    std::vector<std::string> dos(count);
    // True as long as a name has no DOS name yet; the later passes look only at those.
    std::vector<bool> aliased(count, true);

    // Valid names keep their upper-cased spelling, one per upper-cased spelling: a name that is
    // its own spelling keeps it outright; of the others, the least in byte order.
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = host_names[i];
        if (!is_valid_dos_name(name) || upper_dos(name) != name) continue;
        dos[i] = name;
        aliased[i] = false;
        taken.insert(name);
    }
    std::unordered_map<std::string, std::size_t> keepers;  // upper-cased spelling to its keeper
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = host_names[i];
        if (!aliased[i] || !is_valid_dos_name(name)) continue;
        std::string upper = upper_dos(name);
        // Beside "README", "readme" finds its spelling taken here and stays marked for an alias.
        if (taken.count(upper) != 0) continue;
        const auto [found, added] = keepers.emplace(std::move(upper), i);
        // The lesser name replaces the keeper, so the order of the input does not matter: of
        // "readMe" and "Readme" the second wins, as 'R' sorts before 'r'.
        if (!added && name < host_names[found->second]) found->second = i;
    }
    for (const auto& [upper, keeper] : keepers) {
        dos[keeper] = upper;
        aliased[keeper] = false;
        // Entered before any alias is made, so that an alias cannot repeat a kept name.
        taken.insert(upper);
    }

    // The rest get aliases; names with the same stem and extension are numbered in byte order.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> by_alias;
    for (std::size_t i = 0; i < count; ++i) {
        if (aliased[i]) {
            by_alias[{alias_stem(host_names[i]), alias_extension(host_names[i])}].push_back(i);
        }
    }
    for (auto& [key, members] : by_alias) {
        std::sort(members.begin(), members.end(),
                  [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
        int number = 1;
        for (const std::size_t i : members) {
            // The number only rises within a group. If a host file already holds the spelling with
            // "~1", the first member gets "~2" and the next starts trying at "~3".
            std::string name = alias_text(key.first, number, key.second);
            while (taken.count(name) != 0) name = alias_text(key.first, ++number, key.second);
            dos[i] = name;
            taken.insert(name);
            ++number;
        }
    }
    return dos;
}

std::string alias_group(std::string_view host_name) {
    // The dot is there even when the extension is empty, so this text is a key for comparing
    // groups and not always a DOS name.
    return alias_stem(host_name) + "." + alias_extension(host_name);
}

bool has_wildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

std::string numbered_name(std::string_view name, int number) {
    constexpr std::size_t base_length = 8;
    constexpr std::size_t extension_length = 3;
    if (number == 0) return std::string(name);
    const std::size_t dot = name.find('.');
    std::string base(name.substr(0, dot));
    const std::string extension =
        dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1, extension_length));
    const std::string digits = std::to_string(number);
    // The outer min lets resize only shorten: "GAME" with 1 may have 7 characters and keeps its 4,
    // where a plain resize to 7 would pad it with NUL bytes.
    base.resize(std::min(base.size(), base_length - std::min(digits.size(), base_length)));
    base += digits;
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace dos
