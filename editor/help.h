#pragma once
// The editor's help: the help file "SIEVECFG.HLP", read whole at start-up, and the framed box
// that shows one of its entries when F1 is pressed in a field.
//
// The file is plain text with CR LF line ends. An entry is a header line "ITEM", a blank, the
// item number, "," and the number of text lines that follow, then those lines. The search takes
// the first header that begins with the item's text, so "ITEM 2" also matches "ITEM 20": the
// entries must come in increasing order of item number.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/stored_image.h"

namespace bios {
class Speaker;
}
namespace dos {
class DosFiles;
}
namespace pc {
class Machine;
}

namespace editor {

constexpr std::string_view help_file_name = "SIEVECFG.HLP";
// What fits in the box: rows 8 to 24 under its top edge, columns 3 to 78.
constexpr int help_max_lines = 17;
constexpr int help_max_line_length = 76;
// Lines this short or shorter leave their row blank.
constexpr int help_blank_line_length = 5;

struct HelpEntry {
    bool found = false;
    // At most help_max_lines lines, each cut at help_max_line_length characters.
    std::vector<std::string_view> lines;
};

// The entry of `item` in `help_text`; the lines point into `help_text`.
HelpEntry find_help_entry(std::string_view help_text, int item);

// Draws the entry's double-sided box from row 7 in `field_attr` and its lines from row 8 in
// `help_attr` onto the 80x25 text cells at `cells`.
void paint_help_entry(std::uint8_t* cells, const HelpEntry& entry, std::uint8_t field_attr,
                      std::uint8_t help_attr);

// Finds the help file next to the configuration file, else in the start directory, else next
// to the program, and returns its text. No file that can be opened: one beep, and no text.
std::string load_help(dos::DosFiles& files, bios::Speaker& speaker, std::string_view config_path,
                      std::string_view start_dir, std::string_view program_path);

// What the help display draws with, chosen once from the adapter.
struct HelpDisplay {
    StoredImage frame;  // the help frame image of the adapter's set
    std::uint8_t field_attr = 0x71;
    std::uint8_t help_attr = 0x70;
};

// Shows help entry `item` over the help frame and waits for a key through `wait_for_key`; an
// item not in the text returns at once, so only the frame flashes. The caller saves the screen
// before, clears it to attribute 07h and restores it after.
void show_help(pc::Machine& machine, const HelpDisplay& display, std::string_view help_text,
               int item, const std::function<void()>& wait_for_key);

}  // namespace editor
