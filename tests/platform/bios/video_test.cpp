/*
 * Checks the video BIOS for each adapter that DOS_VIDEO can name in the table below. One table
 * holds what each adapter should report, and the tests compare it with the calls, the BIOS data
 * area and the status ports. A detection routine then combines those answers as a program would,
 * so they must also agree with one another. The later tests cover setting modes, the cursor
 * position and the cursor shape.
 */
#include "platform/bios/video.h"

#include <gtest/gtest.h>

#include "platform/bios/bios_data.h"
#include "tests/platform/bios/bios_machine.h"

namespace {

using testing_bios::make_machine;
using testing_bios::settings_for;
using testing_bios::TempFolder;

// The editor's adapter test, step by step, over the platform's answers; gives the adapter
// kind 1 to 11.
int detect_kind(bios::Video& video) {
    const bool mono_crtc = video.crtc_base() == 0x3B4;
    if (mono_crtc) {
        // Two monochrome cards without further BIOS calls differ only in bit 7 of this port: on a
        // Hercules it changes while being read, on an MDA it stays put. One change within 32768
        // reads settles it as kind 2. A port that does not answer reads as FFh throughout and so
        // counts as steady.
        const int first = video.read_port(bios::mono_status_port).value_or(0xFF) & 0x80;
        for (int i = 0; i < 32768; ++i) {
            if ((video.read_port(bios::mono_status_port).value_or(0xFF) & 0x80) != first) return 2;
        }
    }
    // Asked before the EGA call, because code 7 or 8 settles the matter at once. The CRTC base
    // then decides: at 3B4h both codes give 6, otherwise 7 gives 11 and 8 gives 7.
    const bios::DisplayCombination dcc = video.display_combination();
    if (dcc.supported) {
        if (dcc.active_code == 7) return mono_crtc ? 6 : 11;
        if (dcc.active_code == 8) return mono_crtc ? 6 : 7;
    }
    // Reached when the display call is unsupported or gave another code. If both tested switch
    // bits are set and mono is not 0, nothing is decided here and the checks below go on.
    const bios::EgaInformation ega = video.ega_information();
    if (ega.answered) {
        if ((ega.switches & 6) == 6) {
            if (ega.mono == 0) return 10;
        } else {
            return ega.mono == 0 ? 5 : 4;
        }
    }
    // What is left is told apart by elimination: a monochrome base with a steady bit 7 is the MDA,
    // and a colour one without the display call is the CGA. The MCGA has that call but not code
    // 0Bh, so it ends as 9.
    if (mono_crtc) return 1;
    if (!dcc.supported) return 3;
    return dcc.active_code == 0x0B ? 8 : 9;
}

struct AdapterCase {
    const char* name;
    bios::Adapter adapter;
    int mode;
    std::uint16_t segment;
    std::uint16_t crtc;
    int kind;  // what the adapter test finds
};

// Shared by two tests. Mode 7 always goes with segment B000h and CRTC base 3B4h, mode 3 with B800h
// and 3D4h.
const AdapterCase adapter_cases[] = {
    {"vga", bios::Adapter::Vga, 3, 0xB800, 0x3D4, 7},
    {"vga-mono", bios::Adapter::VgaMono, 7, 0xB000, 0x3B4, 6},
    {"ega", bios::Adapter::Ega, 3, 0xB800, 0x3D4, 5},
    {"ega-mono", bios::Adapter::EgaMono, 7, 0xB000, 0x3B4, 4},
    {"cga", bios::Adapter::Cga, 3, 0xB800, 0x3D4, 3},
    {"mda", bios::Adapter::Mda, 7, 0xB000, 0x3B4, 1},
    {"hercules", bios::Adapter::Hercules, 7, 0xB000, 0x3B4, 2},
    {"mcga", bios::Adapter::Mcga, 3, 0xB800, 0x3D4, 9},
};

TEST(Video, EveryAdapterAnswersAsItself) {
    for (const AdapterCase& c : adapter_cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", c.name}}));
        bios::Video& video = machine->video();
        EXPECT_EQ(video.adapter(), c.adapter);
        EXPECT_EQ(video.mode(), c.mode);
        EXPECT_EQ(video.video_mode().mode, c.mode);
        EXPECT_EQ(video.video_mode().columns, 80);
        EXPECT_EQ(video.text_segment(), c.segment);
        // The same address, not just equal contents: text() points into the machine's memory, so
        // what a program writes there is on the screen.
        EXPECT_EQ(video.text(), machine->memory().at(c.segment));
        EXPECT_EQ(video.crtc_base(), c.crtc);
        // The port is stored as a word, low byte first: 3D4h is D4h at offset 63h and 03h at 64h.
        EXPECT_EQ(*machine->memory().at(0x40, 0x63), c.crtc & 0xFF);
        EXPECT_EQ(*machine->memory().at(0x40, 0x64), c.crtc >> 8);
        EXPECT_EQ(*machine->memory().at(0x40, 0x49), c.mode);
        EXPECT_EQ(detect_kind(video), c.kind);
    }
}

TEST(Video, NamesAreTakenInAnyCaseAndUnknownOnesAreRefused) {
    EXPECT_EQ(bios::adapter_from_name("EGA-Mono"), bios::Adapter::EgaMono);
    EXPECT_EQ(bios::adapter_from_name("svga"), std::nullopt);
    TempFolder folder;
    std::string problem;
    EXPECT_EQ(pc::Machine::create(settings_for(folder, {{"DOS_VIDEO", "svga"}}), problem), nullptr);
    EXPECT_NE(problem.find("DOS_VIDEO"), std::string::npos) << problem;
    // An empty name is not an unknown one: it selects the VGA, as if the setting were absent.
    auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", ""}}));
    EXPECT_EQ(machine->video().adapter(), bios::Adapter::Vga);
}

TEST(Video, OnlyTheAdaptersOwnStatusPortAnswers) {
    for (const AdapterCase& c : adapter_cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", c.name}}));
        bios::Video& video = machine->video();
        const bool mono = c.mode == 7;
        EXPECT_EQ(video.read_port(bios::mono_status_port).has_value(), mono);
        EXPECT_EQ(video.read_port(bios::colour_status_port).has_value(), !mono);
        // 3D4h is the CRTC base of the colour adapters, yet it gives no answer to a read on any of
        // them.
        EXPECT_FALSE(video.read_port(0x3D4).has_value());
    }
}

// Waits for the bit to be set, then clear, as code that avoids snow does; false when the
// wait does not end within the reads a real retrace would take.
bool wait_for(bios::Video& video, std::uint16_t port, std::uint8_t bit) {
    // One count covers both loops, so set and clear together must come within 1000 reads. A port
    // that does not answer reads as 0, which makes the first loop run out and return false.
    int reads = 0;
    while (!(video.read_port(port).value_or(0) & bit)) {
        if (++reads > 1000) return false;
    }
    while (video.read_port(port).value_or(0) & bit) {
        if (++reads > 1000) return false;
    }
    return true;
}

TEST(Video, RetraceWaitsEnd) {
    // The status bits must go on and off as the port is polled; a fixed value would hang programs
    // that wait for the retrace.
    TempFolder folder;
    auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", "cga"}}));
    EXPECT_TRUE(wait_for(machine->video(), 0x3DA, bios::status::display_disabled));
    EXPECT_TRUE(wait_for(machine->video(), 0x3DA, bios::status::vertical_retrace));
    auto mono = make_machine(settings_for(folder, {{"DOS_VIDEO", "vga-mono"}}));
    EXPECT_TRUE(wait_for(mono->video(), 0x3BA, bios::status::vertical_retrace));
}

TEST(Video, ModeCallsKeepToTheAdapter) {
    TempFolder folder;
    auto colour = make_machine(settings_for(folder, {{"DOS_VIDEO", "ega"}}));
    // Mode 7 belongs to monochrome adapters and is refused here, while mode 2 is accepted and
    // stays at the colour segment.
    EXPECT_FALSE(colour->video().set_mode(7));
    EXPECT_TRUE(colour->video().set_mode(2));
    EXPECT_EQ(colour->video().text_segment(), 0xB800);
    EXPECT_EQ(colour->video().video_mode().mode, 2);
    auto mono = make_machine(settings_for(folder, {{"DOS_VIDEO", "hercules"}}));
    EXPECT_FALSE(mono->video().set_mode(3));
    // A refused call leaves the current mode as it was.
    EXPECT_EQ(mono->video().mode(), 7);
}

TEST(Video, SettingAModeClearsTheScreenAndHomesTheCursor) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    bios::Video& video = machine->video();
    // Dirties both ends of the screen: byte 0 is the first character, and byte 3999 (80 * 25 * 2 -
    // 1) the attribute of the last cell. A clear that missed either end would show.
    video.text()[0] = 'X';
    video.text()[3999] = 0x4F;
    video.set_cursor(10, 20);
    ASSERT_TRUE(video.set_mode(3));
    EXPECT_EQ(video.text()[0], ' ');
    EXPECT_EQ(video.text()[3999], 0x07);
    EXPECT_EQ(video.cursor_row(), 0);
    EXPECT_EQ(video.cursor_column(), 0);
    // The shape goes back to the default too, a visible underline.
    EXPECT_TRUE(video.cursor_visible());
    EXPECT_FALSE(video.cursor_block());
}

TEST(Video, CursorLivesInTheBiosDataArea) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    bios::Video& video = machine->video();
    video.set_cursor(24, 79);
    // The column is in the lower byte and the row in the one after it, the reverse of the argument
    // order.
    EXPECT_EQ(*machine->memory().at(0x40, 0x50), 79);
    EXPECT_EQ(*machine->memory().at(0x40, 0x51), 24);
    // Code that writes the data area moves the cursor too.
    *machine->memory().at(0x40, 0x51) = 3;
    EXPECT_EQ(video.cursor_row(), 3);
    // Each coordinate is clamped by itself: row 99 becomes 24 and column -4 becomes 0.
    video.set_cursor(99, -4);  // clamped to the screen
    EXPECT_EQ(video.cursor_row(), 24);
    EXPECT_EQ(video.cursor_column(), 0);
    video.set_cursor_shape(0, 7);
    // Again reversed: the start line is at 61h, the end line at 60h.
    EXPECT_EQ(*machine->memory().at(0x40, 0x61), 0);
    EXPECT_EQ(*machine->memory().at(0x40, 0x60), 7);
}

TEST(Video, CursorShapes) {
    struct Case {
        const char* adapter;
        // The first and last scan line of the cursor within a character cell, counted from the
        // top.
        int start, end;
        bool visible, block;
    };
    const Case cases[] = {
        {"vga", 6, 7, true, false},      // the colour default: an underline
        {"vga", 0, 7, true, true},       // full block
        {"vga", 4, 7, true, true},       // half block
        {"vga", 0x20, 7, false, false},  // bit 5 hides it
        {"vga", 7, 6, false, false},     // start below the end hides it
        {"mda", 11, 12, true, false},    // the monochrome default
        {"mda", 0, 13, true, true},     {"mda", 8, 13, true, false},  // six lines of fourteen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + std::to_string(c.start) + "-" +
                     std::to_string(c.end));
        TempFolder folder;
        auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", c.adapter}}));
        machine->video().set_cursor_shape(c.start, c.end);
        EXPECT_EQ(machine->video().cursor_visible(), c.visible);
        // A hidden cursor has no shape to speak of, so block is not compared for it.
        if (c.visible) {
            EXPECT_EQ(machine->video().cursor_block(), c.block);
        }
    }
}

}  // namespace
