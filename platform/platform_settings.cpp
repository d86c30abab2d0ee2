/*
 * Turns the text of DOS_* environment variables into typed values and refuses what lies outside
 * the platform's bounds. A table pairs a variable name with the wording for its error message and
 * a small function that parses the value and stores it. read_platform_settings walks that table in
 * order, then tries the serial port variables, and stops at the first value refused. The parsers
 * beneath it return an empty optional for bad text, so a half-read number never gets out.
 * process_environment builds a map in the form the reader takes.
 */
#include "platform/platform_settings.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/hardware/com_ports.h"
#include "platform/host/this_process.h"

namespace pc {

namespace {

// Fifteen digits at most keep the value below 10^15, so the multiplication cannot overflow 64
// bits. Signs, blanks and empty text give no value; leading zeros count towards the fifteen.
std::optional<std::uint64_t> parse_digits(std::string_view text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// Decimal digits with an optional fraction ("20", "0.5").
std::optional<double> parse_decimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    // Only the first point splits the text: "1.2.3" leaves "2.3" as the fraction, which the digit
    // check below refuses.
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // An empty part passes the digit check, so the empty cases are tested on their own: ".5" is
    // accepted, "5." and "." are not.
    if (text.empty() || text.size() > 32 || !digits(whole) || !digits(fraction) ||
        (whole.empty() && fraction.empty()) ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    // Only digits and at most one point get this far, so strtod cannot meet a sign, an exponent or
    // "inf". The copy gives it the terminating zero that a string_view may lack.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Decimal, or hexadecimal after "0x", up to 32 bits.
std::optional<std::uint32_t> parse_count32(std::string_view text) {
    std::uint64_t value = 0;
    // A bare "0x" fails the length test and goes on to parse_digits, which refuses the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        // Eight hexadecimal digits fill 32 bits exactly, so the cast below loses nothing.
        if (text.size() > 8) return std::nullopt;
        for (const char c : text) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + std::uint64_t(digit);
        }
        return std::uint32_t(value);
    }
    const std::optional<std::uint64_t> number = parse_digits(text);
    if (!number || *number > 0xFFFFFFFF) return std::nullopt;
    return std::uint32_t(*number);
}

// One setting: its name, what it may be (for the message), and how it is taken; false when
// the value is refused.
struct Rule {
    const char* name;
    // Ends the message "NAME: value is not ...", so the text has to read on from those words.
    const char* accepted;
    bool (*take)(std::string_view value, PlatformSettings& out);
};

// The order decides which of several bad variables is reported. Values stored by earlier rows stay
// in `out` when a later one is refused, so the settings count only when the reader returns true.
const Rule rules[] = {
    {"DOS_TIMER_SPEED", "a decimal number from 0.001 to 1000000",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<double> speed = parse_decimal(value);
         if (!speed || *speed < slowest_timer_speed || *speed > fastest_timer_speed) return false;
         out.timer_speed = *speed;
         return true;
     }},
    {"DOS_TICKS", "a count from 0 to 4294967295 (decimal, or hexadecimal after 0x)",
     [](std::string_view value, PlatformSettings& out) {
         out.start_ticks = parse_count32(value);
         return out.start_ticks.has_value();
     }},
    {"DOS_VIDEO", "one of vga, vga-mono, ega, ega-mono, cga, mda, hercules, mcga",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<bios::Adapter> adapter = bios::adapter_from_name(value);
         if (!adapter) return false;
         out.video = *adapter;
         return true;
     }},
    {"DOS_FOSSIL", "0 (not loaded) or 1 (loaded)",
     [](std::string_view value, PlatformSettings& out) {
         // Stored before the check: a refused text leaves false here, and only the return value
         // tells it from "0".
         out.fossil = value == "1";
         return value == "0" || value == "1";
     }},
    {"DOS_XMS", "kilobytes from 0 (no XMS driver) to 65535",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<std::uint64_t> kilobytes = parse_digits(value);
         if (!kilobytes || *kilobytes > std::uint64_t(most_xms_kilobytes)) return false;
         out.xms_kilobytes = int(*kilobytes);
         return true;
     }},
    {"DOS_EMS", "kilobytes from 0 (no EMS driver) to 32768, a multiple of 16",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<std::uint64_t> kilobytes = parse_digits(value);
         // 4096 is 256 pages of 16 and passes; 100 leaves a remainder of 4 and is refused.
         if (!kilobytes || *kilobytes > std::uint64_t(most_ems_kilobytes) ||
             *kilobytes % ems_page_kilobytes != 0) {
             return false;
         }
         out.ems_kilobytes = int(*kilobytes);
         return true;
     }},
    {"DOS_UNPACK_LIMIT", "a size of at least 1 byte, with K, M or G after it for those",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<std::uint64_t> bytes = parse_byte_count(value);
         if (!bytes || *bytes == 0) return false;
         out.unpack_limit_bytes = *bytes;
         return true;
     }},
    {"DOS_CHILD_TIMEOUT", "whole seconds from 1 to 2147483647",
     [](std::string_view value, PlatformSettings& out) {
         const std::optional<int> seconds = parse_seconds(value);
         if (!seconds) return false;
         out.child_timeout_s = *seconds;
         return true;
     }},
};

}  // namespace

std::optional<std::uint64_t> parse_byte_count(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
        // A lone "K" leaves empty text, which parse_digits refuses. In "1KB" the last letter is no
        // suffix, so both letters stay and are refused as well.
        if (shift != 0) text.remove_suffix(1);
    }
    const std::optional<std::uint64_t> number = parse_digits(text);
    // Compared before shifting, because the shift would silently drop high bits. With G the limit
    // is 17179869183; one more would make 2 to the 64th.
    if (!number || *number > (UINT64_MAX >> shift)) return std::nullopt;
    return *number << shift;
}

std::optional<int> parse_seconds(std::string_view text) {
    const std::optional<std::uint64_t> number = parse_digits(text);
    if (!number || *number == 0 || *number > std::uint64_t(INT_MAX)) return std::nullopt;
    return int(*number);
}

bool read_platform_settings(const std::map<std::string, std::string>& environment,
                            PlatformSettings& out, std::string& problem) {
    for (const Rule& rule : rules) {
        const auto found = environment.find(rule.name);
        if (found == environment.end() || found->second.empty()) continue;
        if (!rule.take(found->second, out)) {
            problem = std::string(rule.name) + ": " + found->second + " is not " + rule.accepted;
            return false;
        }
    }
    // A port the platform cannot place (base 0, an IRQ outside 1-15, no address); one whose
    // endpoint cannot be reached is a line without carrier.
    for (int com = 1; com <= 4; ++com) {
        const std::string name = "DOS_COM" + std::to_string(com);
        const auto found = environment.find(name);
        if (found == environment.end() || found->second.empty()) continue;
        // Parsed here only to test it: the resulting setting is dropped, and `why` goes into the
        // message.
        hardware::ComPortSetting setting;
        std::string why;
        if (!hardware::parse_com_setting(com, found->second, setting, why)) {
            problem = name + ": " + found->second + " cannot be used (" + why + ")";
            return false;
        }
    }
    return true;
}

std::map<std::string, std::string> process_environment() {
    std::map<std::string, std::string> out;
    for (const std::string& text : host::environment_entries()) {
        const auto equals = text.find('=');
        // Skips entries without a name, such as the "=C:=..." ones Windows keeps for a drive's
        // current directory.
        if (equals == std::string::npos || equals == 0) continue;
        // The split is at the first equals sign, so a value may hold more of them. When a name
        // occurs twice, emplace keeps the first.
        out.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return out;
}

}  // namespace pc
