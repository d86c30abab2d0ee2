// The editor's driver pieces on a machine of the test's own: the configuration file's path, the
// GIF resolution and directory format rules, the line editor's mode at entry, the directory
// creation's order, and the closing frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "editor/editor_driver.h"
#include "editor/field_check.h"
#include "editor/field_input.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/ticks.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "tests/editor/screen_test_support.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

namespace fs = std::filesystem;
using editor_test::TextScreen;

TEST(EditorConfigPath, FromTheCommandTail) {
    struct Case {
        std::string tail;
        std::string start_dir;
        std::string path;
    };
    const Case cases[] = {
        {"", "C:\\PCB", "C:\\PCB\\SIEVER.CFG"},
        {" \t ", "C:\\PCB", "C:\\PCB\\SIEVER.CFG"},
        {"X.CFG", "C:\\PCB", "C:\\PCB\\X.CFG"},
        {"  \tx.cfg ", "C:\\PCB", "C:\\PCB\\x.cfg "},  // only leading blanks go
        {"D:\\BBS\\X.CFG", "C:\\PCB", "D:\\BBS\\X.CFG"},
        {"d:x.cfg", "C:\\PCB", "d:x.cfg"},
        {"X.CFG", "C:\\", "C:\\X.CFG"},
        {"\\X.CFG", "C:\\PCB", "C:\\PCB\\\\X.CFG"},  // no drive: still under the start directory
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::config_path_for(c.tail, c.start_dir), c.path) << c.tail;
    }
}

TEST(EditorRules, GifResolutionNeedsTwoXs) {
    const std::map<std::string, bool> cases = {
        {"", true},      {"640x480x256", true}, {"640X480X256", true},
        {"1xX", true},   {"xx", true},          {"640x480", false},
        {"1000", false}, {"1x2x3x4", false},    {"640 x 480", false},
    };
    for (const auto& [value, ok] : cases) EXPECT_EQ(editor::gif_resolution_ok(value), ok) << value;
}

TEST(EditorRules, DirectoryFormat) {
    const std::map<std::string, bool> cases = {
        {"C:\\PCB", true}, {"C:ABCD", true}, {"C:\\", false},     {"C:", false},
        {"PCB", false},    {"", false},      {"CC:\\PCB", false}, {"C:\\AB", true},
    };
    for (const auto& [value, ok] : cases) {
        EXPECT_EQ(editor::directory_format_ok(value), ok) << value;
    }
}

// A machine with drives C: and D: (read-only) on a temporary folder; keys are pushed into the
// BIOS buffer before they are read (with none left the machine would end the program).
class EditorOnMachine : public ::testing::Test {
protected:
    EditorOnMachine() {
        fs::create_directories(folder_.file("c"));
        fs::create_directories(folder_.file("d"));
        std::map<std::string, std::string> environment{
            {"DOS_DRIVES", "C=" + folder_.file("c") + ";D=" + folder_.file("d") + ":ro"},
            {"DOS_TIMER_SPEED", "1000"},
        };
        machine_ = testing_bios::make_machine(testing_bios::settings_for(folder_, environment));
        editor_ = std::make_unique<editor::Editor>(*machine_);
        editor_->attrs = editor::attributes_for(false);
        editor_->state.start_dir = "C:\\";
    }
    void push(std::initializer_list<bios::Key> keys) {
        for (const bios::Key key : keys) ASSERT_TRUE(machine_->keyboard().push_key(key));
    }
    static bios::Key typed(char c) { return bios::ascii_key(std::uint8_t(c)); }
    TextScreen screen() { return TextScreen(machine_->video().text()); }
    std::string c_path(const std::string& below) const { return folder_.file("c/" + below); }

    testing_bios::TempFolder folder_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<editor::Editor> editor_;
};

TEST_F(EditorOnMachine, LineEditorStartsInInsertModeUnderATallCursor) {
    struct Case {
        int start_line, end_line;
        std::string result;
    };
    // 3-7 is five scan lines: insert; 6-7 is two: overwrite.
    for (const Case& c : {Case{3, 7, "ZABC"}, Case{6, 7, "ZBCD"}, Case{4, 7, "ZABC"}}) {
        machine_->video().set_cursor_shape(c.start_line, c.end_line);
        std::string value = "ABCD";
        editor::LineInput input;
        input.row = 5;
        input.original = value;
        push({typed('z'), bios::keys::enter});
        EXPECT_EQ(editor::edit_line(*editor_, input, value), 13);
        EXPECT_EQ(value, c.result);
        // The shape found at entry is back, and the cells are at rest in field_attr.
        EXPECT_EQ(machine_->video().cursor_start_line(), c.start_line);
        EXPECT_EQ(machine_->video().cursor_end_line(), c.end_line);
        EXPECT_EQ(screen().text(5, 47, 4), c.result);
        EXPECT_EQ(screen().attribute(5, 47), 0x71);
    }
}

TEST_F(EditorOnMachine, LineEditorEndKeysAndReturnedCursor) {
    machine_->video().set_cursor_shape(6, 7);
    struct Case {
        std::string value;
        std::initializer_list<bios::Key> keys;
        int exit_key;
        int cursor;
    };
    const Case cases[] = {
        // End: after the last non-blank cell, on the last cell when it is not blank, else the
        // first; Right there ends the field.
        {"AB  ", {bios::keys::end, bios::keys::tab}, 9, 2},
        {"ABCD", {bios::keys::end, bios::keys::right}, -77, 3},
        {"    ", {bios::keys::end, bios::keys::left}, -75, 0},
        {"ABCD", {bios::keys::right, bios::keys::f1}, -59, 1},
        {"ABCD", {bios::keys::escape}, 27, 0},
        {"ABCD", {bios::keys::backspace}, 8, 0},
        {"ABCD", {bios::keys::page_down}, -81, 0},
    };
    for (const Case& c : cases) {
        std::string value = c.value;
        editor::LineInput input;
        input.row = 5;
        input.original = value;
        push(c.keys);
        EXPECT_EQ(editor::edit_line(*editor_, input, value), c.exit_key) << c.value;
        EXPECT_EQ(input.cursor, c.cursor) << c.value;
    }
}

TEST_F(EditorOnMachine, CreatedIsShownBeforeTheDirectoryIsMade) {
    // The clock is asked while the message's tone and pause run: look at the screen and the
    // disk then.
    std::string shown;
    bool made_early = false;
    std::int64_t now_ns = 0;
    machine_->ticks().set_clock([&] {
        if (shown.empty() && now_ns > 0) {
            shown = screen().text(12, 1, 80);
            made_early = fs::exists(c_path("SV"));
        }
        now_ns += 60'000'000;
        return now_ns;
    });
    editor::ensure_directory(*editor_, "C:\\SV\\WORK");
    const std::string message = " C:\\SV\\WORK Created! ";
    EXPECT_EQ(shown.substr(std::size_t((80 - message.size()) / 2), message.size()), message);
    EXPECT_FALSE(made_early);
    EXPECT_TRUE(fs::is_directory(c_path("SV/WORK")));
    // The screen is put back afterwards, and the new directory is not made current.
    EXPECT_EQ(screen().text(12, 1, 80).find("Created"), std::string::npos);
    EXPECT_EQ(machine_->files().current_directory().value, "C:\\");

    // An existing one becomes the current directory without a word.
    shown.clear();
    editor::ensure_directory(*editor_, "C:\\SV\\WORK");
    EXPECT_EQ(machine_->files().current_directory().value, "C:\\SV\\WORK");
}

TEST_F(EditorOnMachine, ClosingFrameAndTheStartDirectoryBack) {
    fs::create_directories(c_path("PCB"));
    editor_->state.start_dir = "C:\\PCB";
    editor_->state.config_path = "C:\\PCB\\SIEVER.CFG";
    machine_->files().change_directory("C:\\");
    EXPECT_EQ(editor::closing_screen(*editor_, editor::ClosingOutcome::SaveFailed), 1);
    EXPECT_EQ(editor::closing_screen(*editor_, editor::ClosingOutcome::Saved), 0);
    EXPECT_EQ(editor::closing_screen(*editor_, editor::ClosingOutcome::NotSaved), 0);
    EXPECT_EQ(machine_->files().current_directory().value, "C:\\PCB");

    const TextScreen s = screen();
    EXPECT_EQ(s.character(9, 24), 0xDA);   // ┌
    EXPECT_EQ(s.character(13, 55), 0xD9);  // ┘
    // The top and left edges are lit, the right and bottom ones and the sides beyond dark.
    EXPECT_EQ(s.attribute(9, 24), 0x4C);
    EXPECT_EQ(s.attribute(9, 54), 0x4C);
    EXPECT_EQ(s.attribute(9, 55), 0x40);
    EXPECT_EQ(s.attribute(11, 24), 0x4C);
    EXPECT_EQ(s.attribute(11, 55), 0x40);
    EXPECT_EQ(s.attribute(13, 40), 0x40);
    for (int row = 9; row <= 13; ++row) {
        EXPECT_EQ(s.attribute(row, 23), 0x40);
        EXPECT_EQ(s.attribute(row, 56), 0x40);
    }
    EXPECT_EQ(s.attribute(8, 30), 0x07);
    // "\e[13H" and CR LF leave the cursor on row 14, below the frame.
    EXPECT_EQ(machine_->video().cursor_row(), 13);
    EXPECT_EQ(machine_->video().cursor_column(), 0);
}

}  // namespace
