/*
 * Turns the bytes of the configuration file into lines and the lines into run values, and formats
 * lines back to text. Three tables tie 1-based line numbers to members of TesterConfig;
 * interpret_config_lines copies or parses each listed line through them and then derives further
 * values from the members just filled. ConfigLineCounter keeps its state between blocks, so a file
 * can be counted without being held in memory.
 */
#include "common/tester_config.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/config_number.h"
#include "common/text.h"

namespace cfg {

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

// Lines the editor always resets to a single blank (1-based).
constexpr int blank_lines[] = {11, 13};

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
    {1, &TesterConfig::node_dir},        {2, &TesterConfig::work_dir},
    {4, &TesterConfig::virus_dir},       {5, &TesterConfig::zip_dir},
    {7, &TesterConfig::lha_dir},         {9, &TesterConfig::arj_dir},
    {14, &TesterConfig::tdcheck_path},   {16, &TesterConfig::scanner_path},
    {17, &TesterConfig::scanner_params}, {21, &TesterConfig::ad_file},
    {22, &TesterConfig::deny_list_path}, {28, &TesterConfig::convert_format},
    {30, &TesterConfig::comment_file},   {31, &TesterConfig::footer_file},
    {35, &TesterConfig::gif_minimum},    {36, &TesterConfig::driver_letter},
};

constexpr FlagField flag_fields[] = {
    {6, &TesterConfig::accept_zip},       {8, &TesterConfig::accept_lha},
    {10, &TesterConfig::accept_arj},      {12, &TesterConfig::accept_gif},
    {15, &TesterConfig::accept_teledisk}, {18, &TesterConfig::swap},
    {20, &TesterConfig::accept_others},   {27, &TesterConfig::create_file_id},
    {29, &TesterConfig::convert_others},  {34, &TesterConfig::add_summary},
};

constexpr NumberField number_fields[] = {
    {19, &TesterConfig::max_age_days},
    {24, &TesterConfig::uart_base},
    {25, &TesterConfig::uart_irq},
    {26, &TesterConfig::max_old_percent},
};

// Position (1-based) of the first 'X' after 1-based position `after`, or 0.
std::size_t find_x_after(std::string_view text, std::size_t after) {
    // Index `after` is position `after` + 1, so the search begins just behind the given position.
    // The 1-based result also serves as the 0-based offset of the text following the X.
    const std::size_t found = text.find('X', after);
    return found == std::string_view::npos ? 0 : found + 1;
}

}  // namespace

void ConfigLineCounter::feed(std::string_view block) {
    if (block.empty()) return;
    anything_read_ = true;
    for (const char c : block) {
        if (c == cr) ++cr_count_;
        // LFs are passed over so that a closing CR LF still counts as ending in CR, even when the
        // two fall into different blocks.
        if (c != lf) {
            seen_non_lf_ = true;
            last_non_lf_ = c;
        }
    }
}

int ConfigLineCounter::count() const {
    if (cr_count_ == 0 && !anything_read_) return 0;
    // A text of LFs alone has no CR before them either: its last line has no line end.
    const bool ends_in_cr = seen_non_lf_ && last_non_lf_ == cr;
    // The text a, CR LF, b holds one CR and an unended last line, so 2; with a closing CR LF it
    // holds two CRs and is still 2.
    return ends_in_cr ? cr_count_ : cr_count_ + 1;
}

int count_config_lines_in(std::string_view bytes) {
    ConfigLineCounter counter;
    counter.feed(bytes);
    return counter.count();
}

ConfigLines split_config_lines(std::string_view bytes) {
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
        text += blank ? std::string(" ") : lines[number - 1];
        text += "\r\n";
    }
    return text;
}

bool read_config_flag(std::string_view line) {
    return !line.empty() && line.front() == 'Y';
}

ArchiveKind read_convert_target(std::string_view line) {
    // The match is exact: zip in lower case or with a trailing blank gives None.
    if (line == "ZIP") return ArchiveKind::Zip;
    if (line == "ARJ") return ArchiveKind::Arj;
    if (line == "LZH") return ArchiveKind::Lzh;
    return ArchiveKind::None;
}

// 640x480x256 is cut at its X marks into 640, 480 and 256 and gives 640 * 480 + 256 = 307456.
// Without an X the width is 0 and the number read from the whole line is the result. Each factor
// fits 16 bits, so the product cannot overflow.
std::int32_t read_gif_threshold(std::string_view line) {
    if (line.empty()) return 0;
    const std::string text = upper_cased(line);
    const std::string_view view(text);
    const std::size_t p1 = find_x_after(view, 0);
    const std::int32_t width = read_config_number(view.substr(0, p1));
    const std::int32_t height = read_config_number(view.substr(p1));
    const std::size_t p2 = find_x_after(view, p1);
    const std::int32_t colours = read_config_number(view.substr(p2));
    return width * height + colours;
}

DriverKind read_driver_kind(std::string_view line) {
    return line == "F" || line == "M" ? DriverKind::Fossil : DriverKind::Uart;
}

TesterConfig interpret_config_lines(const ConfigLines& lines) {
    TesterConfig config;
    for (const TextField& f : text_fields) config.*f.field = lines[f.line - 1];
    for (const FlagField& f : flag_fields) config.*f.field = read_config_flag(lines[f.line - 1]);
    for (const NumberField& f : number_fields) {
        config.*f.field = read_config_number(lines[f.line - 1]);
    }
    config.convert_to = read_convert_target(config.convert_format);
    if (config.convert_to == ArchiveKind::None) config.convert_others = false;
    config.gif_threshold = read_gif_threshold(config.gif_minimum);
    config.teledisk_test = !config.tdcheck_path.empty();
    config.gif_test = config.accept_gif;
    config.driver_kind = read_driver_kind(config.driver_letter);
    return config;
}

}  // namespace cfg
