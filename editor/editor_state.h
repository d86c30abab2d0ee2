#pragma once
// The state of one editor run and the machine it runs on, shared by the driver, the field input,
// the checks and the prompts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/tester_config.h"
#include "editor/adapter.h"

namespace pc {
class Machine;
}

namespace editor {

constexpr std::string_view program_name = "SIEVECFG";
constexpr std::string_view program_version = "1.00";
constexpr std::string_view default_config_name = "SIEVER.CFG";

struct EditorState {
    std::string config_path;   // full DOS path of the file being edited
    std::string start_dir;     // current drive and directory at start-up ("C:\PCB", "C:\")
    std::string program_path;  // "Z:\SIEVECFG.EXE", from the environment block
    cfg::ConfigLines lines;    // lines[0] is line 1, without its CR LF
    std::string help_text;     // the whole help file
    bool mono = false;         // a monochrome display adapter
    int page = 1;              // 1 or 2
};

// Display attributes, chosen once from the adapter.
struct EditorAttributes {
    std::uint8_t field_attr = 0x71;  // field values at rest, message text
    std::uint8_t edit_attr = 0x0E;   // the field being edited
    std::uint8_t help_attr = 0x70;   // help text
};

EditorAttributes attributes_for(bool mono);

// One saved copy of the text screen and the cursor shape; saves are never nested.
struct SavedScreen {
    std::array<std::uint8_t, 4000> cells{};
    int cursor_start_line = 0;
    int cursor_end_line = 0;
};

struct Editor {
    explicit Editor(pc::Machine& on) : machine(on) {}
    pc::Machine& machine;
    AdapterKind adapter = AdapterKind::VgaColour;
    EditorState state;
    EditorAttributes attrs;
    SavedScreen saved;
};

// Keys as the editor reads them: the ASCII code, or the negated scan code of an extended key.
namespace key_code {
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;
constexpr int shift_tab = -15;
constexpr int alt_r = -19;
constexpr int alt_c = -46;
constexpr int f1 = -59;
constexpr int f2 = -60;
constexpr int home = -71;
constexpr int up = -72;
constexpr int page_up = -73;
constexpr int left = -75;
constexpr int right = -77;
constexpr int end = -79;
constexpr int down = -80;
constexpr int page_down = -81;
constexpr int insert = -82;
constexpr int del = -83;
}  // namespace key_code

// Waits for the next key (BIOS keyboard) and returns its editor code.
int read_editor_key(pc::Machine& machine);

}  // namespace editor
