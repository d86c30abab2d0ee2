/*
 * Turns the bytes of the configuration file into lines and the lines into a TesterConfig, and
 * formats lines back into file text. interpret_config_lines is driven by three tables, one per
 * value type, that pair a line number with a member; the derived values are then worked out from
 * the members just filled. Counting is separate from splitting, because splitting always yields 36
 * lines and so cannot show that a file is too short or too long.
 */
#include "common/tester_config.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/config_number.h"
#include "common/text.h"
#include "platform/dos/dos_text.h"

namespace cfg {

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

// A table row ties a line to a member pointer, so a new setting of this type needs a row here and
// no code in the reading loop.
struct TextField {
    int line;
    std::string TesterConfig::*field;
};
struct FlagField {
    int line;
    bool TesterConfig::*field;
};
struct NumberField {
    int line;
    std::int16_t TesterConfig::*field;
};

constexpr TextField text_fields[] = {
    {line::node_dir, &TesterConfig::node_dir},
    {line::work_dir, &TesterConfig::work_dir},
    {line::virus_dir, &TesterConfig::virus_dir},
    {line::zip_dir, &TesterConfig::zip_dir},
    {line::lha_dir, &TesterConfig::lha_dir},
    {line::arj_dir, &TesterConfig::arj_dir},
    {line::tdcheck_path, &TesterConfig::tdcheck_path},
    {line::scanner_path, &TesterConfig::scanner_path},
    {line::scanner_params, &TesterConfig::scanner_params},
    {line::ad_file, &TesterConfig::ad_file},
    {line::deny_list_path, &TesterConfig::deny_list_path},
    {line::convert_format, &TesterConfig::convert_format},
    {line::comment_file, &TesterConfig::comment_file},
    {line::footer_file, &TesterConfig::footer_file},
    {line::gif_minimum, &TesterConfig::gif_minimum},
    {line::driver_letter, &TesterConfig::driver_letter},
};

constexpr FlagField flag_fields[] = {
    {line::accept_zip, &TesterConfig::accept_zip},
    {line::accept_lha, &TesterConfig::accept_lha},
    {line::accept_arj, &TesterConfig::accept_arj},
    {line::accept_gif, &TesterConfig::accept_gif},
    {line::accept_teledisk, &TesterConfig::accept_teledisk},
    {line::swap, &TesterConfig::swap},
    {line::accept_others, &TesterConfig::accept_others},
    {line::create_file_id, &TesterConfig::create_file_id},
    {line::convert_others, &TesterConfig::convert_others},
    {line::add_summary, &TesterConfig::add_summary},
};

constexpr NumberField number_fields[] = {
    {line::max_age_days, &TesterConfig::max_age_days},
    {line::uart_base, &TesterConfig::uart_base},
    {line::uart_irq, &TesterConfig::uart_irq},
    {line::max_old_percent, &TesterConfig::max_old_percent},
};

// Position (1-based) of the first 'X' after 1-based position `after`, or 0.
std::size_t find_x_after(std::string_view text, std::size_t after) {
    // The 1-based position of one character is the 0-based index of the next, so `after` serves
    // directly as the start of the search, and a result can be passed back in or used as a substr
    // offset.
    const std::size_t found = text.find('X', after);
    return found == std::string_view::npos ? 0 : found + 1;
}

}  // namespace

// All state lives in the members, so a CR at the end of one block and its LF at the start of the
// next count as they would in one piece.
void ConfigLineCounter::feed(std::string_view block) {
    if (block.empty()) return;
    anything_read_ = true;
    for (const char c : block) {
        if (c == cr) ++cr_count_;
        if (c != lf) {
            seen_non_lf_ = true;
            last_non_lf_ = c;
        }
    }
}

// "a CR LF b" has one CR and ends in b: 2 lines. "a CR LF" ends in CR once the LF is passed over:
// 1 line.
int ConfigLineCounter::count() const {
    if (cr_count_ == 0 && !anything_read_) return 0;
    // A text of LFs alone has no CR before them either: its last line has no line end.
    const bool ends_in_cr = seen_non_lf_ && last_non_lf_ == cr;
    return ends_in_cr ? cr_count_ : cr_count_ + 1;
}

int count_config_lines_in(std::string_view bytes) {
    ConfigLineCounter counter;
    counter.feed(bytes);
    return counter.count();
}

ConfigLines split_config_lines(std::string_view bytes) {
    // The split returns exactly as many strings as asked for, which is what lets the move fill the
    // array without overrunning it.
    std::vector<std::string> read = split_text_lines(bytes, config_line_count);
    ConfigLines lines;
    std::move(read.begin(), read.end(), lines.begin());
    return lines;
}

std::string format_config_lines(const ConfigLines& lines) {
    std::string text;
    for (int number = 1; number <= config_line_count; ++number) {
        bool blank = false;
        for (const int reset : blank_lines) blank = blank || reset == number;
        text += blank ? std::string(" ") : line_text(lines, number);
        text += "\r\n";
    }
    return text;
}

bool read_config_flag(std::string_view line) {
    return !line.empty() && line.front() == 'Y';
}

ArchiveKind read_convert_target(std::string_view line) {
    if (line == "ZIP") return ArchiveKind::Zip;
    if (line == "ARJ") return ArchiveKind::Arj;
    if (line == "LZH") return ArchiveKind::Lzh;
    return ArchiveKind::None;
}

// 640x480x256: the first X gives p1 = 4, so the width is read from "640X" and the height from
// "480X256"; the second gives p2 = 8 and the colours 256. The result is 640 * 480 + 256 = 307456.
// A lone "640" has no X: the width is read from an empty text as 0, and the result is 0 * 640 +
// 640 = 640.
std::int32_t read_gif_threshold(std::string_view line) {
    if (line.empty()) return 0;
    // Upper-casing lets a small x separate the numbers too, as find_x_after looks for 'X' alone.
    const std::string text = dos::upper_dos(line);
    const std::string_view view(text);
    const std::size_t p1 = find_x_after(view, 0);
    const std::int32_t width = read_config_number(view.substr(0, p1));
    const std::int32_t height = read_config_number(view.substr(p1));
    const std::size_t p2 = find_x_after(view, p1);
    // Without a second X, p2 is 0 and the colours are read from the whole text (640x480: 640).
    const std::int32_t colours = read_config_number(view.substr(p2));
    // The factors are 16-bit values widened beforehand, so the product is at most 2^30 in size and
    // the sum fits 32 bits.
    return width * height + colours;
}

// The whole line must match: "f" or "F " with a blank after it selects the UART driver.
DriverKind read_driver_kind(std::string_view line) {
    return line == "F" || line == "M" ? DriverKind::Fossil : DriverKind::Uart;
}

TesterConfig interpret_config_lines(const ConfigLines& lines) {
    TesterConfig config;
    for (const TextField& f : text_fields) config.*f.field = line_text(lines, f.line);
    for (const FlagField& f : flag_fields) {
        config.*f.field = read_config_flag(line_text(lines, f.line));
    }
    for (const NumberField& f : number_fields) {
        config.*f.field = read_config_number(line_text(lines, f.line));
    }
    // Must follow the table loops: the target is read from the text field filled above, and the
    // flag loop would otherwise overwrite the forced convert_others.
    config.convert_to = read_convert_target(config.convert_format);
    if (config.convert_to == ArchiveKind::None) config.convert_others = false;
    config.gif_threshold = read_gif_threshold(config.gif_minimum);
    // The path alone decides this; accept_teledisk stays a separate setting.
    config.teledisk_test = !config.tdcheck_path.empty();
    config.gif_test = config.accept_gif;
    config.driver_kind = read_driver_kind(config.driver_letter);
    return config;
}

}  // namespace cfg
