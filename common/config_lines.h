#pragma once
// The layout of the configuration file: 36 lines, a setting known only by its line number.
// This is the one place a line number is written down; the tester's reader and the editor's
// field tables name a line only through `cfg::line`.

#include <array>
#include <cstddef>
#include <string>

namespace cfg {

constexpr int config_line_count = 36;

// The lines of the file in order, each without its CR LF.
using ConfigLines = std::array<std::string, config_line_count>;

// Line numbers (1-based), named as the settings they hold.
namespace line {
constexpr int node_dir = 1;
constexpr int work_dir = 2;
constexpr int reserved_3 = 3;
constexpr int virus_dir = 4;
constexpr int zip_dir = 5;
constexpr int accept_zip = 6;
constexpr int lha_dir = 7;
constexpr int accept_lha = 8;
constexpr int arj_dir = 9;
constexpr int accept_arj = 10;
constexpr int blank_11 = 11;
constexpr int accept_gif = 12;
constexpr int blank_13 = 13;
constexpr int tdcheck_path = 14;
constexpr int accept_teledisk = 15;
constexpr int scanner_path = 16;
constexpr int scanner_params = 17;
constexpr int swap = 18;
constexpr int max_age_days = 19;
constexpr int accept_others = 20;
constexpr int ad_file = 21;
constexpr int deny_list_path = 22;
constexpr int reserved_23 = 23;
constexpr int uart_base = 24;
constexpr int uart_irq = 25;
constexpr int max_old_percent = 26;
constexpr int create_file_id = 27;
constexpr int convert_format = 28;
constexpr int convert_others = 29;
constexpr int comment_file = 30;
constexpr int footer_file = 31;
constexpr int reserved_32 = 32;
constexpr int reserved_33 = 33;
constexpr int add_summary = 34;
constexpr int gif_minimum = 35;
constexpr int driver_letter = 36;
}  // namespace line

// Lines without a setting. The tester reads none of them; the editor writes the reserved ones
// back as they were read and always writes the blank ones as a single blank.
constexpr int reserved_lines[] = {line::reserved_3, line::reserved_23, line::reserved_32,
                                  line::reserved_33};
constexpr int blank_lines[] = {line::blank_11, line::blank_13};

// The text of line `number` (1-based).
inline std::string& line_text(ConfigLines& lines, int number) {
    return lines[std::size_t(number - 1)];
}
inline const std::string& line_text(const ConfigLines& lines, int number) {
    return lines[std::size_t(number - 1)];
}

}  // namespace cfg
