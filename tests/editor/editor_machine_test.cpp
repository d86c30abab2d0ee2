// The editor's screens and help on the hosted machine: the adapter each DOS_VIDEO setting gives,
// images drawn into the text buffer of the video mode, the help file's three places, and the
// help display with its frame, box and cursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "editor/adapter.h"
#include "editor/help.h"
#include "editor/screen_images.h"
#include "editor/stored_image.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "tests/editor/screen_test_support.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

namespace fs = std::filesystem;
using editor::AdapterKind;
using editor_test::TextScreen;

// Drives C: and Z: on two folders of a temporary tree, and a machine over them.
class EditorMachine {
public:
    // Takes the environment by value, so the three settings added here stay with this machine and
    // replace any the caller passed under the same names. Both folders are made before the machine
    // that gets them as its drives.
    explicit EditorMachine(std::map<std::string, std::string> environment = {}) {
        fs::create_directories(c_path(""));
        fs::create_directories(z_path(""));
        environment["DOS_DRIVES"] = "C=" + c_path("") + ";Z=" + z_path("");
        environment["DOS_TIMER_SPEED"] = "1000";
        environment["DOS_SPEAKER_LOG"] = folder_.file("speaker.log");
        machine_ = testing_bios::make_machine(testing_bios::settings_for(folder_, environment));
    }
    pc::Machine& machine() { return *machine_; }
    std::string c_path(const std::string& below) const { return folder_.file("c/" + below); }
    std::string z_path(const std::string& below) const { return folder_.file("z/" + below); }
    // Makes the parent folders first, since an output stream creates none. Binary mode keeps the
    // CR LF pairs as given, and the temporary stream closes at the end of its statement, so the
    // file is complete when the function returns.
    static void write(const std::string& host_path, const std::string& text) {
        fs::create_directories(fs::path(host_path).parent_path());
        std::ofstream(host_path, std::ios::binary) << text;
    }
    // Counts the line ends in the speaker log, taking one line as one beep. The log covers the
    // machine's whole life, so a test that beeps twice sees 2, not 1.
    int beeps() const {
        const std::string log = testing_bios::read_file(folder_.file("speaker.log"));
        int lines = 0;
        for (const char c : log) lines += c == '\n';
        return lines;
    }

private:
    // Declared before the machine so that it outlives it: members are destroyed in reverse order,
    // and the machine's drives and speaker log lie in this folder.
    testing_bios::TempFolder folder_;
    std::unique_ptr<pc::Machine> machine_;
};

std::map<std::string, std::string> video_setting(const std::string& name) {
    return {{"DOS_VIDEO", name}};
}

TEST(DetectAdapter, EveryDosVideoSetting) {
    const std::map<std::string, AdapterKind> cases = {
        {"vga", AdapterKind::VgaColour},     {"vga-mono", AdapterKind::VgaMono},
        {"ega", AdapterKind::EgaColour},     {"ega-mono", AdapterKind::EgaMono},
        {"cga", AdapterKind::Cga},           {"mda", AdapterKind::Monochrome},
        {"hercules", AdapterKind::Hercules}, {"mcga", AdapterKind::McgaColour},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        // The setting is part of the environment given at construction, so each name needs a
        // machine of its own.
        EditorMachine m(video_setting(name));
        const AdapterKind kind = editor::detect_adapter(m.machine().video());
        EXPECT_EQ(kind, want);
        // The monochrome adapters are the ones that start in mode 7.
        EXPECT_EQ(editor::is_mono(kind), m.machine().video().video_mode().mode == 7);
    }
}

TEST(DrawImage, IntoTheTextBufferOfTheVideoMode) {
    struct Case {
        const char* video;
        // Segment of the text buffer that must receive the image: B800h for the colour modes,
        // B000h for the monochrome one.
        std::uint16_t drawn;
        std::uint16_t untouched;
    };
    for (const Case& c : {Case{"vga", 0xB800, 0xB000}, Case{"cga", 0xB800, 0xB000},
                          Case{"mda", 0xB000, 0xB800}, Case{"hercules", 0xB000, 0xB800}}) {
        SCOPED_TRACE(c.video);
        EditorMachine m(video_setting(c.video));
        pc::Memory& memory = m.machine().memory();
        // The other buffer is filled with character 01h beforehand, so that a stray draw into it
        // can be told from memory that was simply blank.
        editor_test::fill_with_marker(memory.at(c.untouched));
        // Read before the draw, because the test only asks that the number changes, not what it
        // becomes.
        const unsigned before = m.machine().video().generation();
        const bool mono = c.drawn == 0xB000;
        editor::draw_image(m.machine(), editor::screen_image(editor::ScreenImage::Page1, mono));
        const TextScreen drawn(memory.at(c.drawn));
        EXPECT_EQ(drawn.text(1, 30, 22), "SIEVER - CONFIGURATION");
        EXPECT_EQ(drawn.text(2, 65, 11), "Page 1 of 2");
        // The monochrome image has plain 07h where the colour image has reversed 70h, so this cell
        // shows which of the two images was drawn.
        EXPECT_EQ(drawn.attribute(4, 4), mono ? 0x07 : 0x70);
        // Looks at the cell where the title starts in the drawn buffer; it must still hold the
        // marker.
        EXPECT_EQ(TextScreen(memory.at(c.untouched)).character(1, 30), 0x01);
        EXPECT_NE(m.machine().video().generation(), before) << "presenter not told";
    }
}

// Help files that name the place they were found in.
std::string help_naming(const std::string& place) {
    // A well-formed file: the header announces item 2 with one line, and one line follows. The
    // place in the text lets a comparison tell which of several files was loaded.
    return "ITEM 2,1\r\nHelp from " + place + "\r\n";
}

struct HelpPlaceCase {
    const char* name;
    // The three flags say which copies of the help file exist. The cases drop them one at a time
    // from the front, so each place is shown to win over the ones after it.
    bool next_to_config;
    bool in_start_dir;
    bool next_to_program;
    std::string program_path;
    std::string want;  // "" : no help file
};

TEST(LoadHelp, ItsThreePlaces) {
    const std::vector<HelpPlaceCase> cases = {
        {"next to the configuration file", true, true, true, "Z:\\SIEVECFG.EXE", "config"},
        {"in the start directory", false, true, true, "Z:\\SIEVECFG.EXE", "start"},
        {"only next to the program", false, false, true, "Z:\\SIEVECFG.EXE", "program"},
        {"program path without a backslash", false, false, true, "SIEVECFG.EXE", ""},
        {"nowhere", false, false, false, "Z:\\SIEVECFG.EXE", ""},
    };
    for (const HelpPlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine per case, so neither the files nor the beeps of one case reach the next.
        EditorMachine m;
        // Both folders exist in every case, so a place without help lacks only the file, not its
        // directory.
        fs::create_directories(m.c_path("CFG"));
        fs::create_directories(m.c_path("PCB"));
        if (c.next_to_config) m.write(m.c_path("CFG/SIEVECFG.HLP"), help_naming("config"));
        if (c.in_start_dir) m.write(m.c_path("PCB/SIEVECFG.HLP"), help_naming("start"));
        if (c.next_to_program) m.write(m.z_path("SIEVECFG.HLP"), help_naming("program"));

        const std::string text =
            editor::load_help(m.machine().files(), m.machine().speaker(), "C:\\CFG\\SIEVER.CFG",
                              "C:\\PCB", c.program_path);
        // Without a file the result is an empty text and one beep. The path without a backslash
        // ends here too, although the file does lie on Z:, because such a path names no directory
        // to look in.
        if (c.want.empty()) {
            EXPECT_EQ(text, "");
            EXPECT_EQ(m.beeps(), 1);
        } else {
            EXPECT_EQ(text, help_naming(c.want));
            EXPECT_EQ(m.beeps(), 0);
        }
    }
}

// The start directory already ends in a backslash, unlike C:\PCB above, and the file must still be
// found directly below it. The configuration path is on D:, which the fixture does not set up, so
// the first place cannot supply the file.
TEST(LoadHelp, StartDirectoryAtTheRootOfItsDrive) {
    EditorMachine m;
    m.write(m.c_path("SIEVECFG.HLP"), help_naming("root"));
    EXPECT_EQ(editor::load_help(m.machine().files(), m.machine().speaker(), "D:\\X\\SIEVER.CFG",
                                "C:\\", "Z:\\SIEVECFG.EXE"),
              help_naming("root"));
}

TEST(LoadHelp, TheInstalledHelpFileOnDriveZ) {
    testing_bios::TempFolder folder;
    pc::MachineSettings settings = testing_bios::settings_for(folder);
    // Z: is the installed DOS directory here instead of a temporary folder, which is why this test
    // builds its own settings.
    settings.environment["DOS_DRIVES"] = "C=" + folder.path() + ";Z=" + SIEVER_DOS_DIR;
    const std::unique_ptr<pc::Machine> machine = testing_bios::make_machine(settings);
    const std::string text = editor::load_help(machine->files(), machine->speaker(),
                                               "C:\\SIEVER.CFG", "C:\\", "Z:\\SIEVECFG.EXE");
    EXPECT_EQ(text, testing_bios::read_file(SIEVER_DOS_DIR "/SIEVECFG.HLP"));
    // Item 36 is the highest number in use and the entries are in increasing order, so finding it
    // means the search works as far as the last entry.
    EXPECT_TRUE(editor::find_help_entry(text, 36).found);
}

// The first attribute, 71h, is for the box's border and the second, 70h, for the rows inside it,
// as the first ShowHelp test checks cell by cell.
editor::HelpDisplay colour_display() {
    return editor::HelpDisplay{editor::screen_image(editor::ScreenImage::HelpFrame, false), 0x71,
                               0x70};
}

// The caller's part of a help display: the screen cleared to attribute 07h.
void clear_screen(pc::Machine& machine) {
    editor_test::fill_with_marker(machine.video().text(), ' ', 0x07);
}

TEST(ShowHelp, EntryOverTheFrameWithTheCursorHiddenUntilAKey) {
    EditorMachine m;
    bios::Video& video = m.machine().video();
    clear_screen(m.machine());
    // A known shape, so that the last two checks can tell that the cursor came back as it was.
    video.set_cursor_shape(6, 7);
    // The entry has three lines of 19, 5 and 6 characters, the last two on either side of the
    // length that is shown as blank. The second entry must stay out of the box.
    const std::string text =
        "ITEM 2,3\r\nThe node directory.\r\n12345\r\n123456\r\n"
        "ITEM 20,1\r\nThe age limit.\r\n";
    int keys = 0;
    // The callback stands for the wait for a key. The screen and the hidden cursor are checked
    // inside it, while the help is still up.
    editor::show_help(m.machine(), colour_display(), text, 2, [&] {
        ++keys;
        EXPECT_FALSE(video.cursor_visible());
        const TextScreen s(video.text());
        EXPECT_EQ(s.text(3, 27, 27), "SIEVER - CONFIGURATION HELP");
        EXPECT_EQ(s.text(25, 35, 11), "Press a Key");
        // Top left corner of the box. With three lines of text in rows 8 to 10, the bottom right
        // corner falls in row 7 + 3 + 1 = 11.
        EXPECT_EQ(s.character(7, 2), 0xD6);
        EXPECT_EQ(s.character(11, 79), 0xBD);
        EXPECT_EQ(s.attribute(7, 40), 0x71);
        EXPECT_EQ(s.text(8, 3, 19), "The node directory.");
        // Five characters are too few to be drawn, so the row is blank; the six of the next line
        // appear.
        EXPECT_EQ(s.text(9, 3, 5), "     ");
        EXPECT_EQ(s.text(10, 3, 6), "123456");
        for (int row = 8; row <= 10; ++row) EXPECT_EQ(s.attribute(row, 40), 0x70);
        // The row below the box keeps the caller's blanks and attribute 07h, so neither frame nor
        // box reaches it.
        EXPECT_EQ(s.character(12, 2), ' ');
        EXPECT_EQ(s.attribute(12, 40), 0x07);
    });
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(video.cursor_start_line(), 6);
    EXPECT_EQ(video.cursor_end_line(), 7);
}

TEST(ShowHelp, MissingFileBeepsOnceThenF1OnlyFlashesTheFrame) {
    EditorMachine m;
    const std::string text = editor::load_help(m.machine().files(), m.machine().speaker(),
                                               "C:\\SIEVER.CFG", "C:\\", "Z:\\SIEVECFG.EXE");
    EXPECT_EQ(m.beeps(), 1);
    // Pressed twice to show that the outcome repeats and that only loading beeps: the count is
    // still 1 after both.
    for (int press = 0; press < 2; ++press) {
        clear_screen(m.machine());
        int keys = 0;
        editor::show_help(m.machine(), colour_display(), text, 2, [&] { ++keys; });
        // With no entry there is nothing to read, so show_help returns without waiting for a key.
        EXPECT_EQ(keys, 0);
        const TextScreen s(m.machine().video().text());
        EXPECT_EQ(s.text(3, 27, 27), "SIEVER - CONFIGURATION HELP");
        EXPECT_EQ(s.character(7, 2), ' ');  // no box
        EXPECT_TRUE(m.machine().video().cursor_visible());
    }
    EXPECT_EQ(m.beeps(), 1);
}

// A file that lacks the item behaves like a missing file: the frame is drawn, but no box, and no
// key is awaited.
TEST(ShowHelp, ItemMissingFromTheFile) {
    EditorMachine m;
    clear_screen(m.machine());
    int keys = 0;
    editor::show_help(m.machine(), colour_display(), "ITEM 3,1\r\nWork directory\r\n", 5,
                      [&] { ++keys; });
    EXPECT_EQ(keys, 0);
    const TextScreen s(m.machine().video().text());
    EXPECT_EQ(s.text(3, 27, 27), "SIEVER - CONFIGURATION HELP");
    EXPECT_EQ(s.character(7, 2), ' ');
}

}  // namespace
