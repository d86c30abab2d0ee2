/*
 * Drives a StatusScreen with a local screen, a recording caller link and a temporary drive, then
 * checks both what the sysop sees and the exact pieces sent to the caller. Most tests first choose
 * the colour set and ANSI mode, draw the status screen, and then update a field or look at the
 * footer. What the link recorded can be played into a second ScreenWriter, or into a libvterm
 * terminal where that is built in, to compare the caller's picture with the local one. Tests that
 * look at a single update clear the recording first, because the drawing has already filled it.
 */
#include "tester/screen/status_screen.h"

#include <gtest/gtest.h>

#if SIEVER_HAVE_VTERM
#include <vterm.h>

#include "platform/host/cp437.h"
#include "tests/support/utf8.h"
#endif

#include <string>
#include <vector>

#include "tester/screen/status_frame.h"
#include "tests/tester/link/recording_caller_link.h"
#include "tests/tester/screen/frame_expectation.h"
#include "tests/tester/screen/screen_test_support.h"
#include "tests/support/temp_drive.h"

namespace screen {
namespace {

using caller::testing::RecordingCallerLink;
using testing::ansi_text;
using testing::row_text;

// The sysop's screen, the caller's link and, to see what the caller sees, a second writer that
// plays the caller's ANSI terminal.
class StatusScreenTest : public ::testing::Test {
protected:
    // Members are built in the order of their declarations, not of this list. The drive, cells,
    // local screen and link must stay declared above the status screen, which is given them here.
    StatusScreenTest() : local(cells), status(local, link, drive.files()), terminal(caller_cells) {}

    // Caller's terminal shows what the link has carried so far.
    void show_on_terminal() {
        // Plays only what is new since the last call. Once this has run, link.sent must not be
        // cleared, or shown_ would lie past its end and substr would throw.
        terminal.write(link.sent.substr(shown_));
        shown_ = link.sent.size();
    }
    // Two independent settings: the colour set picks the sequences and the local colour mode, the
    // other tells whether the caller understands sequences at all. A "caller without colour" in
    // these tests still has an ANSI terminal.
    void ansi_caller(bool colour) {
        status.select_colour_set(colour);
        status.set_ansi_terminal(true);
    }

    test_support::TempDrive drive;
    BufferCells cells;
    LocalScreen local;
    // Keeps the output in two forms: sends has one entry per call, for checking how it was
    // divided, and sent is all of it joined.
    RecordingCallerLink link;
    StatusScreen status;
    BufferCells caller_cells;
    ScreenWriter terminal;

private:
    // Number of characters of link.sent already played into the terminal.
    std::size_t shown_ = 0;
};

TEST_F(StatusScreenTest, ColourSets) {
    EXPECT_EQ(status.normal_colour(), "");
    EXPECT_EQ(status.alert_colour(), "");
    EXPECT_TRUE(local.writer().colour_mode());
    status.select_colour_set(true);
    EXPECT_EQ(status.normal_colour(), ansi_text(R"(\e[0;30;47m)"));
    EXPECT_EQ(status.alert_colour(), ansi_text(R"(\e[0;31;47m)"));
    EXPECT_TRUE(local.writer().colour_mode());
    status.select_colour_set(false);
    // This set has the same sequence for normal and alert, so an alert does not stand out for such
    // a caller. Choosing it also turns the local writer's colour mode off.
    EXPECT_EQ(status.normal_colour(), ansi_text(R"(\e[0;37;40m)"));
    EXPECT_EQ(status.alert_colour(), ansi_text(R"(\e[0;37;40m)"));
    EXPECT_FALSE(local.writer().colour_mode());
}

TEST_F(StatusScreenTest, PlainBannerWithoutAnsiClearsBothScreensAndHasNoSequences) {
    // Leaves text on row 5 and the cursor on row 20, so the checks below fail if the banner is
    // drawn without clearing and going home.
    local.write_local(ansi_text(R"(\e[5;5HOLD TEXT\e[20;1H)"));
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 1, 1, 13), "SIEVER v1.43a");
    EXPECT_NE(row_text(cells, 2), std::string(80, ' '));
    EXPECT_EQ(row_text(cells, 3), std::string(80, ' '));
    EXPECT_EQ(row_text(cells, 5, 1, 12), std::string(12, ' '));
    // The version, a second line and an empty one take rows 1 to 3, which is also why the text
    // sent ends in two CR LF pairs.
    EXPECT_EQ(local.writer().row(), 4);
    EXPECT_EQ(local.writer().column(), 1);
    ASSERT_FALSE(link.sends.empty());
    // A bare form feed, since the home and erase sequences added for ANSI callers would appear as
    // text on a terminal without ANSI.
    EXPECT_EQ(link.sends[0], "\f");
    EXPECT_EQ(link.sent.find('\x1b'), std::string::npos);
    EXPECT_EQ(link.sent.rfind("\fSIEVER v1.43a\r\n", 0), 0u);
    EXPECT_EQ(link.sent.substr(link.sent.size() - 4), "\r\n\r\n");
    // Drawn a second time (the caller's terminal is known then), it starts over at row 1.
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 1, 1, 13), "SIEVER v1.43a");
    EXPECT_EQ(local.writer().row(), 4);
}

TEST_F(StatusScreenTest, ColourCallerGetsTheFrameAsDrawnLocally) {
    ansi_caller(true);
    local.write_local("leftover");
    status.draw_status_screen();
    EXPECT_TRUE(testing::frame_characters_shown(cells, true));
    EXPECT_TRUE(testing::colour_attributes_shown(cells));
    // The clear (a form feed, then home and erase for VT terminals), then the 17 lines each
    // with CR LF.
    ASSERT_EQ(link.sends.size(), 18u);
    // The clear travels as one send of its own, which keeps the index of the later sends equal to
    // the frame row.
    EXPECT_EQ(link.sends[0], ansi_text(R"(\f\e[H\e[2J)"));
    for (int i = 1; i <= 17; ++i) {
        EXPECT_EQ(link.sends[i].substr(link.sends[i].size() - 2), "\r\n");
    }
    // The same bytes go through a fresh writer, so this proves that they are enough to build the
    // frame without the local screen's state.
    show_on_terminal();
    EXPECT_TRUE(testing::frame_characters_shown(caller_cells, true));
    EXPECT_TRUE(testing::colour_attributes_shown(caller_cells));
}

TEST_F(StatusScreenTest, CallerWithoutColourGetsTheCharactersRowByRowAndTheVersionHighlight) {
    ansi_caller(false);
    status.draw_status_screen();
    // Local: the monochrome frame, the version text painted black on light grey.
    EXPECT_TRUE(testing::frame_characters_shown(cells, false));
    EXPECT_TRUE(testing::mono_attributes_shown(cells, true));
    // One clear, 17 rows and one highlight.
    ASSERT_EQ(link.sends.size(), 19u);
    EXPECT_EQ(link.sends[0], ansi_text(R"(\f\e[H\e[2J)"));
    for (int i = 1; i <= 18; ++i) {
        if (i == 4) {
            // Comes right after row 3. It goes back to row 2, paints 16 characters from column 33
            // to 48, resets the colour and returns to row 4, where the next row is due.
            EXPECT_EQ(link.sends[i], ansi_text(R"(\e[2;33H\e[0;30;47m  SIEVER v1.43a \e[0m\e[4H)"));
            continue;
        }
        // 79 characters read back from the local row, then CR LF; no sequences.
        const int row = i < 4 ? i : i - 1;
        // Stops at 79 because an 80th character would wrap the caller's cursor, and the CR LF
        // would then skip a row.
        EXPECT_EQ(link.sends[i], row_text(cells, row, 1, 79) + "\r\n") << "row " << row;
    }
    show_on_terminal();
    // Limited to column 79, the last one sent to this caller.
    EXPECT_TRUE(testing::frame_characters_shown(caller_cells, false, 79));
    EXPECT_TRUE(testing::mono_attributes_shown(caller_cells, true, 79));
}

TEST_F(StatusScreenTest, WithoutCarrierNothingOfTheFrameIsSentNorThePaintDone) {
    ansi_caller(false);
    link.carrier = false;
    status.draw_status_screen();
    EXPECT_TRUE(link.sends.empty());
    EXPECT_TRUE(testing::frame_characters_shown(cells, false));
    // The false expects no highlight: without carrier the version text stays in 0x07 on the local
    // screen too, although the frame itself is drawn.
    EXPECT_TRUE(testing::mono_attributes_shown(cells, false));
}

TEST_F(StatusScreenTest, AnInactiveLinkGetsNothingAtAll) {
    // The link is inactive here, not merely without carrier, and each of the calls below has to
    // respect that by itself.
    link.is_active = false;
    ansi_caller(true);
    status.draw_status_screen();
    status.show_file_name("FILE.ZIP");
    status.show_function("Scanning for Viruses");
    status.show_last_status("Done", true);
    status.show_line("line");
    status.mirror_text("text");
    status.mirror_line("line");
    EXPECT_TRUE(link.sends.empty());
    // Compared only as far as column 9, since the fields and the line written above have replaced
    // frame cells further right.
    EXPECT_TRUE(testing::frame_characters_shown(cells, true, 9));
}

TEST_F(StatusScreenTest, InactiveDefaultLinkStaysInactive) {
    caller::InactiveCallerLink inactive;
    // Even an explicit open with full settings must not make this link active.
    inactive.open_caller_link(
        caller::CallerLinkSettings{caller::LinkDriver::Uart, 1, "2400", 0, 0});
    EXPECT_FALSE(inactive.active());
    EXPECT_FALSE(inactive.caller_carrier());
    EXPECT_EQ(inactive.read_from_caller(), "");
}

struct FileNameCase {
    std::string name;
    // Column where the name has to start, counted from 1.
    int column;
};

TEST_F(StatusScreenTest, FileNameIsCentredOverItsField) {
    ansi_caller(true);
    status.draw_status_screen();
    // The four short names agree with (32 - length) / 2 rounded down: 8 characters give 12, and 3
    // give 29 / 2 = 14.
    const std::vector<FileNameCase> cases = {
        {"FILE.ZIP", 12},
        {"ABCDEFGH.ZIP", 10},
        {"A.Z", 14},
        {"C:LONGNAME.ZIP", 9},
        // A name longer than 31 characters would give a column below 1: it starts in column 1.
        {std::string(40, 'N'), 1}};
    for (const FileNameCase& c : cases) {
        // Emptied for each name so that the single send checked below belongs to this call.
        link.sends.clear();
        status.show_file_name(c.name);
        ASSERT_EQ(link.sends.size(), 1u);
        // Colour, position and name go out in one send. No blanks are added around the name,
        // unlike the function and last status fields.
        EXPECT_EQ(link.sends[0],
                  ansi_text(R"(\e[0;30;47m\e[8;)") + std::to_string(c.column) + "H" + c.name);
        EXPECT_EQ(row_text(cells, 8, c.column, c.column + int(c.name.size()) - 1), c.name);
        // Black on light grey, from "0;30;47".
        EXPECT_EQ(cells.attribute(8, c.column), 0x70);
    }
}

TEST_F(StatusScreenTest, FileNameWithoutAnsi) {
    // A colour set is chosen but ANSI is not, and the text sent must still hold no colour
    // sequence.
    status.select_colour_set(true);
    status.show_file_name("FILE.ZIP");
    EXPECT_EQ(link.sent, std::string(30, ' ') + "Testing: FILE.ZIP\r\n\r\n");
    // After 30 blanks the 17 characters fill columns 31 to 47. The two line ends then leave the
    // cursor on row 3.
    EXPECT_EQ(row_text(cells, 1, 31, 47), "Testing: FILE.ZIP");
    EXPECT_EQ(local.writer().row(), 3);
}

struct FieldCase {
    std::string text;
    int lead;   // blanks before the text
    int trail;  // blanks after it
};

TEST_F(StatusScreenTest, FunctionLineCentring) {
    ansi_caller(true);
    status.draw_status_screen();
    // Up to 35 characters the lead is (39 - length) / 2 rounded down and the trail is two more: 20
    // characters give 9 and 11, 35 give 2 and 4. From 36 on the text is sent without blanks and is
    // not cut, as the case with 45 shows. An empty text still sends its 40 blanks.
    const std::vector<FieldCase> cases = {
        {"Scanning for Viruses", 9, 11}, {std::string(35, 'x'), 2, 4}, {std::string(36, 'y'), 0, 0},
        {std::string(37, 'z'), 0, 0},    {std::string(45, 'w'), 0, 0}, {"", 19, 21},
    };
    for (const FieldCase& c : cases) {
        link.sends.clear();
        status.show_function(c.text);
        const std::string field = std::string(c.lead, ' ') + c.text + std::string(c.trail, ' ');
        ASSERT_EQ(link.sends.size(), 1u);
        EXPECT_EQ(link.sends[0], ansi_text(R"(\e[0;30;47m\e[8;34H)") + field) << c.text;
        // The last column is inclusive: 34 + 40 - 1 = 73 for a field of 40.
        EXPECT_EQ(row_text(cells, 8, 34, 33 + int(field.size())), field);
        EXPECT_EQ(cells.attribute(8, 34), 0x70);
    }
    // The blanks after a short text clear what a longer one left.
    status.show_function("Testing Archive Integrity Now");
    // The longer text covered columns 39 to 67 and this one covers 43 to 62, so only its blanks
    // can remove the letters left on both sides.
    status.show_function("Scanning for Viruses");
    EXPECT_EQ(row_text(cells, 8, 34, 73),
              std::string(9, ' ') + "Scanning for Viruses" + std::string(11, ' '));
}

TEST_F(StatusScreenTest, LastStatusLineCentring) {
    ansi_caller(true);
    status.draw_status_screen();
    // Same scheme with other numbers: the lead is (65 - length) / 2 rounded down and the trail one
    // more, so 34 characters give 15 and 16. Padding stops at 60 characters.
    const std::vector<FieldCase> cases = {
        {"Archive Integrity Check Successful", 15, 16},
        {std::string(59, 'x'), 3, 4},
        {std::string(60, 'y'), 0, 0},
        {std::string(70, 'z'), 0, 0},
    };
    for (const FieldCase& c : cases) {
        link.sends.clear();
        status.show_last_status(c.text);
        const std::string field = std::string(c.lead, ' ') + c.text + std::string(c.trail, ' ');
        ASSERT_EQ(link.sends.size(), 1u);
        EXPECT_EQ(link.sends[0], ansi_text(R"(\e[0;30;47m\e[14;9H)") + field) << c.text;
        EXPECT_EQ(row_text(cells, 14, 9, 8 + int(field.size())), field);
    }
}

TEST_F(StatusScreenTest, AlertColourForOneCallOnly) {
    ansi_caller(true);
    status.draw_status_screen();
    link.sends.clear();
    status.show_function("Virus Found!", true);
    status.show_last_status("Upload Rejected", true);
    // Called without the alert argument, right after an alert on the same field, to show that the
    // alert colour does not stick.
    status.show_last_status("Next");
    ASSERT_EQ(link.sends.size(), 3u);
    EXPECT_EQ(link.sends[0].rfind(ansi_text(R"(\e[0;31;47m\e[8;34H)"), 0), 0u);
    EXPECT_EQ(link.sends[1].rfind(ansi_text(R"(\e[0;31;47m\e[14;9H)"), 0), 0u);
    EXPECT_EQ(link.sends[2].rfind(ansi_text(R"(\e[0;30;47m\e[14;9H)"), 0), 0u);
    // 12 is the length of "Virus Found!", so its first letter is 13 columns into the field, in
    // column 47. Red on light grey is 0x74.
    const int c = (39 - 12) / 2;
    EXPECT_EQ(cells.attribute(8, 34 + c), 0x74);
}

TEST_F(StatusScreenTest, NonColourCallerSeesTheFieldsWithoutColourLocally) {
    ansi_caller(false);
    status.draw_status_screen();
    link.sends.clear();
    status.show_function("Scanning for Viruses", true);
    // An alert is requested, but this colour set answers with its ordinary sequence.
    EXPECT_EQ(link.sends[0].rfind(ansi_text(R"(\e[0;37;40m\e[8;34H)"), 0), 0u);
    EXPECT_EQ(row_text(cells, 8, 43, 62), "Scanning for Viruses");
    EXPECT_EQ(cells.attribute(8, 43), 0x07);
}

TEST_F(StatusScreenTest, WithoutAnsiFunctionAndLastStatusAreScrollingLines) {
    status.select_colour_set(true);
    status.draw_status_screen();
    // Drops the banner from the recording, so the first function line must stand at its very
    // start.
    link.sent.clear();
    for (int i = 0; i < 15; ++i) {
        status.show_function("Scanning for Viruses", true);
        status.show_last_status("No Viruses Found");
    }
    EXPECT_EQ(link.sent.find('\x1b'), std::string::npos);
    // Both labels are padded to 13 characters so that the texts line up in column 14.
    EXPECT_EQ(link.sent.rfind(
                  "   Function: Scanning for Viruses\r\nLast Status: No Viruses Found\r\n", 0),
              0u);
    // 3 banner rows and 30 lines: the screen has scrolled.
    EXPECT_EQ(row_text(cells, 23, 1, 33), "   Function: Scanning for Viruses");
    EXPECT_EQ(row_text(cells, 24, 1, 29), "Last Status: No Viruses Found");
    // 33 lines in all would put the cursor on row 34, so the screen scrolled 9 times and the
    // cursor rests on row 25. The last two lines, numbers 32 and 33, moved up to rows 23 and 24.
    EXPECT_EQ(local.writer().row(), 25);
    // The function was shown as an alert, yet without ANSI its first letter keeps 0x07 on the
    // local screen as well.
    EXPECT_EQ(cells.attribute(23, 14), 0x07);
}

TEST_F(StatusScreenTest, ShowAndMirror) {
    status.show_text(ansi_text(R"(\e[3;5Hab)"));
    EXPECT_EQ(cells.character(3, 5), 'a');
    EXPECT_EQ(local.writer().column(), 7);
    // Continues where show_text stopped, in column 7, and then ends the row.
    status.show_line("cd");
    EXPECT_EQ(row_text(cells, 3, 5, 8), "abcd");
    EXPECT_EQ(local.writer().row(), 4);
    EXPECT_EQ(local.writer().column(), 1);
    status.mirror_text("ef");
    status.mirror_line("gh");
    // The mirror calls send to the caller only. Row 4, where the local cursor waits, must stay
    // empty.
    EXPECT_EQ(row_text(cells, 4, 1, 4), "    ");
    ASSERT_EQ(link.sends.size(), 4u);
    EXPECT_EQ(link.sends[0], ansi_text(R"(\e[3;5Hab)"));
    EXPECT_EQ(link.sends[1], "cd\r\n");
    EXPECT_EQ(link.sends[2], "ef");
    EXPECT_EQ(link.sends[3], "gh\r\n");
}

// Ends the last line with CR LF too. Numbering starts at 1, so a line's text tells which row it
// belongs on.
std::string numbered_lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(StatusScreenTest, FooterOfTenLinesShowsSevenOnRows18To24) {
    drive.write_file("PCB/FOOTER", numbered_lines("Footer line ", 10));
    // The setting is a DOS path, while the fixture writes the file relative to the drive's root.
    // Both name the same file.
    status.set_footer_file("C:\\PCB\\FOOTER");
    ansi_caller(true);
    status.draw_status_screen();
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(row_text(cells, 17 + i, 1, 14), "Footer line " + std::to_string(i) + " ")
            << "row " << 17 + i;
    }
    EXPECT_EQ(row_text(cells, 25), std::string(80, ' '));
    EXPECT_TRUE(testing::frame_characters_shown(cells, true));
    EXPECT_EQ(local.writer().row(), 18);
    EXPECT_EQ(local.writer().column(), 1);
    // The caller: "\e[18H", six lines with CR LF, the seventh without, "\e[18H".
    const std::vector<std::string> tail(link.sends.end() - 9, link.sends.end());
    EXPECT_EQ(tail[0], ansi_text(R"(\e[18H)"));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(tail[i], "Footer line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(tail[7], "Footer line 7");
    EXPECT_EQ(tail[8], ansi_text(R"(\e[18H)"));
    show_on_terminal();
    EXPECT_EQ(row_text(caller_cells, 24, 1, 13), "Footer line 7");
}

TEST_F(StatusScreenTest, ColourFooterForAColourCaller) {
    drive.write_file("PCB/FOOTER", "plain footer\r\n");
    // The name for colour callers is the plain one with a G added. The text holds a private
    // sequence, "\e[?7h", which must be swallowed and not shown.
    drive.write_file("PCB/FOOTERG", ansi_text(R"(\e[0;1;33;44mcolour footer\e[?7h\e[0m)") + "\r\n");
    status.set_footer_file("C:\\PCB\\FOOTER");
    ansi_caller(true);
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 18, 1, 14), "colour footer ");
    // Blue background 0x10, yellow foreground 0x06 and bright 0x08 add up to 0x1E.
    EXPECT_EQ(cells.attribute(18, 1), 0x1E);
    EXPECT_EQ(link.sent.find("plain footer"), std::string::npos);

    // The same status screen is switched over and drawn again, so the choice of footer file must
    // be made at each drawing and not kept from the first.
    ansi_caller(false);
    link.sent.clear();
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 18, 1, 13), "plain footer ");
    EXPECT_NE(link.sent.find("plain footer\r\n"), std::string::npos);
    EXPECT_EQ(link.sent.find("colour footer"), std::string::npos);
}

TEST_F(StatusScreenTest, ColourCallerWithoutFootergGetsFooter) {
    drive.write_file("PCB/FOOTER", "plain footer\r\n");
    status.set_footer_file("C:\\PCB\\FOOTER");
    ansi_caller(true);
    status.draw_status_screen();
    // Falls back to the plain file when there is no version with the G, although the caller has
    // colour.
    EXPECT_EQ(row_text(cells, 18, 1, 13), "plain footer ");
}

TEST_F(StatusScreenTest, MissingFooterLeavesTheRestAlone) {
    status.set_footer_file("C:\\PCB\\NOFOOTER");
    ansi_caller(true);
    status.draw_status_screen();
    EXPECT_TRUE(testing::frame_characters_shown(cells, true));
    EXPECT_EQ(row_text(cells, 18), std::string(80, ' '));
    // The cursor went to row 18 and the caller's with it; nothing more was sent.
    EXPECT_EQ(link.sends.back(), ansi_text(R"(\e[18H)"));
    // The clear, 17 lines and one move. A footer that is found adds a second move after its lines,
    // which is absent here.
    EXPECT_EQ(link.sends.size(), 19u);
    EXPECT_EQ(local.writer().row(), 18);
}

TEST_F(StatusScreenTest, FooterThatIsADirectoryIsNoFooter) {
    // The name exists on the drive, so finding it is not enough: it must be treated just like a
    // missing footer.
    drive.make_folder("PCB/FOOTER");
    status.set_footer_file("C:\\PCB\\FOOTER");
    ansi_caller(false);
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 18), std::string(80, ' '));
    EXPECT_EQ(link.sends.size(), 20u);  // form feed, 17 rows, the highlight, "\e[18H"
}

TEST_F(StatusScreenTest, NoFooterSettingWritesNothingBelowTheFrame) {
    ansi_caller(true);
    status.draw_status_screen();
    EXPECT_EQ(link.sends.size(), 18u);
    // With no footer file set, even the move to row 18 is left out, unlike the case of a file that
    // is missing.
    EXPECT_EQ(link.sent.find(ansi_text(R"(\e[18H)")), std::string::npos);
}

TEST_F(StatusScreenTest, FooterLineEnds) {
    // LF alone and CR alone end a line too; Ctrl-Z ends the text; a last line needs no end.
    drive.write_file("PCB/FOOTER",
                     "one\ntwo\rthree\r\n\r\nfive\x1a"
                     "after");
    // The literal above is split before "after" because a hex escape takes in as many hex digits
    // as follow, and "af" would have joined it.
    status.set_footer_file("C:\\PCB\\FOOTER");
    ansi_caller(false);
    status.draw_status_screen();
    EXPECT_EQ(row_text(cells, 18, 1, 4), "one ");
    EXPECT_EQ(row_text(cells, 19, 1, 4), "two ");
    EXPECT_EQ(row_text(cells, 20, 1, 6), "three ");
    // Exactly one empty row: CR LF counts as a single line end, and the second pair makes the
    // empty line.
    EXPECT_EQ(row_text(cells, 21, 1, 4), "    ");
    EXPECT_EQ(row_text(cells, 22, 1, 10), "five      ");
    const std::vector<std::string> tail(link.sends.end() - 6, link.sends.end());
    EXPECT_EQ(tail[0], "one\r\n");
    EXPECT_EQ(tail[3], "\r\n");
    // The line had no end of its own in the file but is sent with CR LF to this caller, and
    // nothing after Ctrl-Z follows.
    EXPECT_EQ(tail[4], "five\r\n");
    EXPECT_EQ(tail[5], ansi_text(R"(\e[18H)"));
}

#if SIEVER_HAVE_VTERM

// The UTF-8 text of a character as a CP437 terminal shows it: ASCII as it is, the upper half as
// the PC draws it.
std::string as_cp437_shows(std::uint8_t byte) {
    return byte < 0x80 ? std::string(1, char(byte)) : std::string(host::cp437_to_utf8(byte));
}

// A VT-class terminal of today (xterm, tmux, PuTTY, a telnet client) behind a CP437 converter,
// as luit is: a form feed is a line feed there, not a clear.
class VtTerminal {
public:
    VtTerminal() : vt_(vterm_new(25, 80)) {
        // Must precede any input, because feed passes on UTF-8.
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // The screen layer needs a reset before its first use. The 1 asks for a hard one, which
        // also clears the cells.
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen as well, since it belongs to the VTerm and must not be released separately.
    ~VtTerminal() { vterm_free(vt_); }
    // A copy would hold the same VTerm pointer and free it a second time.
    VtTerminal(const VtTerminal&) = delete;
    VtTerminal& operator=(const VtTerminal&) = delete;
    void feed(const std::string& cp437_bytes) {
        std::string utf8;
        // The cast keeps bytes from 0x80 up positive where char is signed, so they take the
        // conversion branch.
        for (const char c : cp437_bytes) utf8 += as_cp437_shows(static_cast<std::uint8_t>(c));
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }
    // The UTF-8 text of a cell, rows and columns from 1.
    std::string text(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        // A cell never written to has 0 as its first character and is reported as a blank, which
        // lets it match a blank on the local screen.
        return test_support::utf8_of(cell.chars[0] ? cell.chars[0] : ' ');
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// Whatever the terminal showed before (a telnet client's banner leaves the cursor on row 4),
// the caller's screen is the sysop's, cell by cell, for both colour sets.
TEST_F(StatusScreenTest, VtTerminalShowsTheLocalScreenCellByCell) {
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour caller" : "caller without colour");
        // The recording outlives the loop's first pass, while the terminal is new in each one.
        // Without this the second terminal would also receive the first caller's screen.
        link.sent.clear();
        ansi_caller(colour);
        VtTerminal caller;
        // Puts text on the first rows and the cursor on row 4. A form feed only moves down a row
        // here, so the picture comes out right only if the home and erase sequences follow it.
        caller.feed("Trying 127.0.0.1...\r\nConnected to bbs.\r\nEscape character is '^]'.\r\n");
        status.draw_status_screen();
        status.show_file_name("GAME.ZIP");
        status.show_function("Testing archive for integrity");
        status.show_last_status("Archive Integrity Check Successful");
        caller.feed(link.sent);
        for (int row = 1; row <= 24; ++row) {
            // Column 80 is left out because a caller without colour is sent 79 characters per row.
            for (int column = 1; column <= 79; ++column) {
                const auto local =
                    static_cast<std::uint8_t>(row_text(cells, row, column, column)[0]);
                // Compares characters only, not colours. The local CP437 byte is converted in the
                // same way as the input, so box-drawing characters can be compared as UTF-8.
                ASSERT_EQ(caller.text(row, column), as_cp437_shows(local))
                    << "row " << row << ", column " << column;
            }
        }
    }
}

#endif

}  // namespace
}  // namespace screen
