// The editor's stored-image decoder and the help viewer's search.
#include <array>
#include <memory>
#include <string_view>

#include "editor/help.h"
#include "editor/stored_image.h"
#include "fuzz/targets/fuzz_targets.h"
#include "platform/machine.h"

namespace fuzz {

// The input is a whole image, header included; it is drawn into the colour text buffer.
int stored_image(const std::uint8_t* data, std::size_t size) {
    static const auto memory = std::make_unique<pc::Memory>();
    long cells = 0;
    editor::paint_image(editor::StoredImage(data, size), *memory, 0xB800, [&] { ++cells; });
    // No code writes more than 256 cells, so a stream cannot write more than that per byte.
    check(cells <= long(size) * 256, "more cells than the codes can make");
    return 0;
}

// Bytes 0-1: the item (a signed word); the rest: the help file's text.
int help_search(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int item = std::int16_t(data[0] | data[1] << 8);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const editor::HelpEntry entry = editor::find_help_entry(text, item);
    check(int(entry.lines.size()) <= editor::help_max_lines, "more lines than the box holds");
    for (const std::string_view line : entry.lines) {
        check(int(line.size()) <= editor::help_max_line_length, "a line wider than the box");
        check(line.data() >= text.data() && line.data() + line.size() <= text.data() + text.size(),
              "a line outside the help text");
    }
    std::array<std::uint8_t, 80 * 25 * 2> cells{};
    editor::paint_help_entry(cells.data(), entry, 0x71, 0x70);
    return 0;
}

}  // namespace fuzz
