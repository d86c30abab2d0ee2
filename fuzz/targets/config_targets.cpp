// The configuration file's reader and the number rule.
#include <string_view>

#include "common/config_number.h"
#include "common/tester_config.h"
#include "fuzz/targets/fuzz_targets.h"

namespace fuzz {

namespace {

std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

int config_lines(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = text_of(data, size);
    const int count = cfg::count_config_lines_in(bytes);
    // The block counter must not depend on where the file's reads split it.
    cfg::ConfigLineCounter counter;
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    counter.feed(bytes.substr(0, split));
    counter.feed(bytes.substr(split));
    check(counter.count() == count, "line count depends on the block split");

    const cfg::ConfigLines lines = cfg::split_config_lines(bytes);
    const cfg::TesterConfig config = cfg::interpret_config_lines(lines);
    (void)config;
    // What the editor writes (lines 11 and 13 always blank) counts 36 lines and reads back as
    // the same lines: a line never holds the CR that would split it.
    const std::string written = cfg::format_config_lines(lines);
    check(cfg::count_config_lines_in(written) == cfg::config_line_count,
          "a written file does not count 36 lines");
    const cfg::ConfigLines again = cfg::split_config_lines(written);
    for (int i = 0; i < cfg::config_line_count; ++i) {
        if (i == 10 || i == 12) continue;
        check(again[i] == lines[i], "a written line reads back changed");
    }
    return 0;
}

int config_number(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = text_of(data, size);
    (void)cfg::read_config_number(text);
    (void)cfg::read_gif_threshold(text);
    (void)cfg::read_convert_target(text);
    (void)cfg::read_driver_kind(text);
    (void)cfg::read_config_flag(text);
    return 0;
}

}  // namespace fuzz
