#pragma once
// The tester's configuration file: 36 lines of CP437 text, each ended by CR LF, a setting known
// only by its line number (config_lines.h). TesterConfig holds the lines the tester uses and the
// values derived from them. The functions here work on bytes and lines only; config_file.h reads
// and writes the file through the DOS file services.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/archive_kind.h"
#include "common/config_lines.h"

namespace cfg {

enum class DriverKind { Uart = 0, Fossil = 1 };

// The settings, one field per line that holds one, named as its line (cfg::line).
struct TesterConfig {
    std::string node_dir;
    std::string work_dir;
    std::string virus_dir;
    std::string zip_dir;
    bool accept_zip = false;
    std::string lha_dir;
    bool accept_lha = false;
    std::string arj_dir;
    bool accept_arj = false;
    bool accept_gif = false;
    std::string tdcheck_path;
    bool accept_teledisk = false;
    std::string scanner_path;
    std::string scanner_params;
    bool swap = false;
    std::int16_t max_age_days = 0;
    bool accept_others = false;
    std::string ad_file;
    std::string deny_list_path;
    std::int16_t uart_base = 0;
    std::int16_t uart_irq = 0;
    std::int16_t max_old_percent = 0;
    bool create_file_id = false;
    std::string convert_format;
    bool convert_others = false;  // forced off when there is no conversion target
    std::string comment_file;
    std::string footer_file;
    bool add_summary = false;
    std::string gif_minimum;
    std::string driver_letter;

    // Derived while reading.
    ArchiveKind convert_to = ArchiveKind::None;  // from convert_format: None, Zip, Arj or Lzh
    std::int32_t gif_threshold = 0;              // from gif_minimum
    bool teledisk_test = false;                  // tdcheck_path not empty
    bool gif_test = false;                       // accept_gif
    DriverKind driver_kind = DriverKind::Uart;   // from driver_letter
};

// Counts lines as the tester's check does: every CR is a line end; a last line without one
// counts as well (LFs after the last byte are stepped over). An empty file has 0 lines. Fed in
// blocks so that a file of any size is counted without holding it.
class ConfigLineCounter {
public:
    void feed(std::string_view block);
    int count() const;

private:
    int cr_count_ = 0;
    bool anything_read_ = false;
    bool seen_non_lf_ = false;
    char last_non_lf_ = 0;
};

int count_config_lines_in(std::string_view bytes);

// The first 36 lines of `bytes`: each line runs up to its CR, and one LF after the CR is
// skipped. Lines past the end of the text are empty.
ConfigLines split_config_lines(std::string_view bytes);

// The file text the editor writes: all 36 lines as they stand, each followed by CR LF, except
// the blank lines (11 and 13), which are always a single blank.
std::string format_config_lines(const ConfigLines& lines);

// Y/N setting: on only when the first character is an upper-case Y.
bool read_config_flag(std::string_view line);
// Exactly "ZIP", "ARJ" or "LZH" (case-sensitive); anything else is no conversion.
ArchiveKind read_convert_target(std::string_view line);
// Width x height + colours from a text like 640x480x256, as a 32-bit value; 0 when empty.
std::int32_t read_gif_threshold(std::string_view line);
// Exactly "F" or "M" selects the FOSSIL driver; anything else the direct UART driver.
DriverKind read_driver_kind(std::string_view line);

// Fills every field and derived value from the 36 lines.
TesterConfig interpret_config_lines(const ConfigLines& lines);

}  // namespace cfg
