/*
 * Checks the stored screen images of the editor: both configuration pages and the help frame, each
 * in colour and monochrome. DrawnImage unpacks an image into emulated memory at segment 0xB800,
 * over a screen filled with a marker, and TextScreen reads the cells back with rows and columns
 * counted from 1. The expected labels and buttons stand in tables that the page tests share. Two
 * further tests look at the stored form itself: that the committed source matches the generator
 * and that the image headers are right.
 */
#include "editor/screen_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/cp437.h"
#include "platform/machine.h"
#include "tests/editor/screen_test_support.h"
#include "tools/screen_images/images_source.h"

namespace {

using editor::ScreenImage;
using editor_test::TextScreen;

// The marker works only as long as no image paints this exact pair of character and attribute;
// such a cell would pass for one left alone.
constexpr std::uint8_t marker_character = 0x01;
constexpr std::uint8_t marker_attribute = 0x5A;

// Draws the image over a screen full of markers.
class DrawnImage {
public:
    // The marker must be laid down before the image, or nothing would tell painted cells from the
    // rest. The empty callback gives paint_image nothing to do when it calls back.
    DrawnImage(ScreenImage image, bool mono) {
        editor_test::fill_with_marker(memory_.at(0xB800), marker_character, marker_attribute);
        editor::paint_image(editor::screen_image(image, mono), memory_, 0xB800, [] {});
    }
    TextScreen screen() { return TextScreen(memory_.at(0xB800)); }
    // Both halves of the cell must still hold the marker. A blank painted by the image therefore
    // counts as touched, even though it shows no character.
    bool untouched(int row, int column) {
        return screen().character(row, column) == marker_character &&
               screen().attribute(row, column) == marker_attribute;
    }

private:
    pc::Memory memory_;
};

// A field label and its screen row. The text starts at column 4 on both pages.
struct Label {
    int row;
    std::string text;
};

// labels_of replaces the entry at index 10, the TDCHECK.EXE label of row 14, so adding or moving
// lines above it means changing that index too.
const std::vector<Label> page1_labels = {
    {4, "BBS Node Directory"},
    {5, "SIEVER Work Directory"},
    {6, "VIRUS Holding Directory"},
    {7, "Loc of PKZIP.EXE and PKUNZIP.EXE"},
    {8, "Accept ZIP Archives"},
    {9, "Loc of LHA.EXE"},
    {10, "Accept LHA Archives"},
    {11, "Loc of ARJ.EXE"},
    {12, "Accept ARJ Archives"},
    {13, "Accept GIF Uploads"},
    {14, "Path and Name of TDCHECK.EXE"},
    {15, "Accept Teledisk Uploads"},
    {16, "Location & Name of SCAN.EXE"},
    {17, "Scan Command-Line Parameters"},
    {18, "Swap to EMS, XMS or Disk"},
    {19, "Oldest File to Accept (#### of Days)"},
    {20, "Percentage of Overage File to Allow"},
    {21, "Accept non ZIP/ARJ/LHA/GIF/TD0 Files"},
    {22, "Path & Name of an AD File to add"},
};

// The last label is the longest that fits: its 41 characters fill columns 4 to 44 and reach right
// up to the colon at column 45.
const std::vector<Label> page2_labels = {
    {3, "Path & Name of File with Files to Delete"},
    {5, "Comm Driver to Use"},
    {6, "Serial Port BASE Address (if non-std)"},
    {7, "Serial Port IRQ Number (if non-std)"},
    {9, "Create a FILE_ID.DIZ from UPDESC.x"},
    {11, "Enter an Archive Format to Convert to"},
    {12, "Convert files other than ZIP/ARJ/LHA"},
    {14, "Path & Name of a ZIP/ARJ Comment File"},
    {15, "Path and name of a FOOTER File"},
    {18, "Add #, Newest & Oldest to Description"},
    {20, "Minimum GIF Resolution Allowed (See Help)"},
};

// Works on a copy, so the monochrome wording of one label does not leak into the shared table and
// the colour cases.
std::vector<Label> labels_of(int page, bool mono) {
    std::vector<Label> labels = page == 1 ? page1_labels : page2_labels;
    if (page == 1 && mono) labels[10].text = "Path & Name of TDCHECK.EXE";
    return labels;
}

// The column is that of the first character of the key. The block on screen is wider by one blank
// on either side, and the places of its other parts are worked out from the lengths of the two
// texts.
struct Button {
    int column;
    std::string key;
    std::string meaning;
};
const std::vector<Button> buttons = {
    {8, "<F1>", " = Help"}, {34, "<ESC>", " = Exit"}, {56, "<F2>", " = Toggle Page"}};

struct PageCase {
    int page;
    bool mono;
};
// Both pages in both modes, for the tests whose layout differs little between them.
const PageCase page_cases[] = {{1, false}, {2, false}, {1, true}, {2, true}};

std::string case_name(const PageCase& c) {
    return "page " + std::to_string(c.page) + (c.mono ? " mono" : " colour");
}

// Any page number other than 1 selects the second page.
ScreenImage page_image(int page) {
    return page == 1 ? ScreenImage::Page1 : ScreenImage::Page2;
}

// Compares the whole source text byte for byte, so the test fails both when the generator changes
// without a new data file and when the data file is edited by hand.
TEST(ScreenImages, CommittedImagesAreWhatTheGeneratorMakes) {
    std::ifstream in(SIEVER_SOURCE_DIR "/editor/screen_images_data.cpp", std::ios::binary);
    ASSERT_TRUE(in) << "editor/screen_images_data.cpp missing";
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_TRUE(committed.str() == screen_images::render_images_source())
        << "regenerate with: cmake --build build --target screen_images";
}

// An image starts with three 16-bit words, low byte first: width, height and the number of bytes
// that follow the header. Width 80 is thus stored as 80, 0. The limit of 1024 bytes includes the
// six header bytes.
TEST(ScreenImages, HeadersSayEightyByTwentyFiveAndImagesStayUnderAKilobyte) {
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const editor::StoredImage image = editor::stored_images[i];
        // The header bytes are read by index below, so a shorter image has to stop the test here.
        ASSERT_GE(image.size(), 6u);
        EXPECT_EQ(image[0] | (image[1] << 8), 80);
        EXPECT_EQ(image[2] | (image[3] << 8), 25);
        EXPECT_EQ(std::size_t(image[4] | (image[5] << 8)), image.size() - 6);
        EXPECT_LT(image.size(), 1024u);
    }
}

// A page has to replace all 2000 cells, blanks included; otherwise remains of the previous screen
// would show through.
TEST(ScreenImages, PagesCoverTheWholeScreen) {
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(case_name(c));
        DrawnImage drawn(page_image(c.page), c.mono);
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                ASSERT_FALSE(drawn.untouched(row, column)) << row << "," << column;
            }
        }
    }
}

TEST(ScreenImages, PageLabelsColonsAndEmptyRows) {
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(case_name(c));
        DrawnImage drawn(page_image(c.page), c.mono);
        const TextScreen s = drawn.screen();
        const std::uint8_t attribute = c.mono ? 0x07 : 0x70;
        // Indexed by row from 1 to 25, with slot 0 unused. Rows not marked here by a label have to
        // be blank in the second loop.
        std::vector<bool> has_label(26, false);
        for (const Label& label : labels_of(c.page, c.mono)) {
            SCOPED_TRACE(label.text);
            has_label[label.row] = true;
            EXPECT_EQ(s.text(label.row, 3, 1), " ");
            // The padding is 41 less the length of the label, so "Accept ZIP Archives" with 19
            // characters is followed by 22 blanks. A label in the tables may not exceed 41
            // characters, as the difference would wrap round when taken in size_t.
            EXPECT_EQ(s.text(label.row, 4, int(label.text.size())), label.text);
            // Padded with blanks to column 44, the colon at 45, the input area blank from 46.
            EXPECT_EQ(s.text(label.row, 4 + int(label.text.size()), 41 - int(label.text.size())),
                      std::string(41 - label.text.size(), ' '));
            EXPECT_EQ(s.character(label.row, 45), ':');
            for (int column = 3; column <= 45; ++column) {
                EXPECT_EQ(s.attribute(label.row, column), attribute) << column;
            }
            // The input area normally runs from column 46 to 78, up to the frame at 79. On row 5
            // of page 2 a note begins at column 54, which leaves 8 blank columns for the input.
            const int note = c.page == 2 && label.row == 5 ? 54 : 79;
            EXPECT_EQ(s.text(label.row, 46, note - 46), std::string(note - 46, ' '));
        }
        // Row 2 is left out because it carries the page number and, in colour, the shadow of the
        // title.
        for (int row = 3; row <= 23; ++row) {
            if (has_label[row]) continue;
            SCOPED_TRACE(row);
            EXPECT_EQ(s.text(row, 3, 76), std::string(76, ' '));
            for (int column = 3; column <= 78; ++column) {
                EXPECT_EQ(s.attribute(row, column), attribute) << column;
            }
        }
        if (c.page == 2) {
            // The note takes columns 54 to 72, and the six blanks after it reach to column 78.
            EXPECT_EQ(s.text(5, 54, 19), "(A=Async; F=Fossil)");
            EXPECT_EQ(s.attribute(5, 54), attribute);
            EXPECT_EQ(s.text(5, 73, 6), "      ");
        }
    }
}

TEST(ScreenImages, PageNumberAtColumn65) {
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(case_name(c));
        DrawnImage drawn(page_image(c.page), c.mono);
        const TextScreen s = drawn.screen();
        EXPECT_EQ(s.text(2, 64, 14), " Page " + std::to_string(c.page) + " of 2  ");
        // In colour both pages use the same attribute. In monochrome page 1 has the number bright
        // and page 2 has it normal.
        const std::uint8_t want = !c.mono ? 0x71 : c.page == 1 ? 0x0F : 0x07;
        for (int column = 65; column <= 75; ++column) EXPECT_EQ(s.attribute(2, column), want);
    }
}

// Checks the single-line frame on columns 2 and 79 and rows 1 and 24, with the margin columns 1
// and 80 blank beside it. Each edge has its own attribute because the colour pages draw the top
// and left edges differently from the right and bottom ones. The upper corners belong to the top
// edge, and the lower right corner to the bottom edge.
void expect_frame(const TextScreen& s, std::uint8_t top, std::uint8_t left, std::uint8_t right,
                  std::uint8_t bottom) {
    EXPECT_EQ(s.character(1, 2), cp437::single_top_left);
    EXPECT_EQ(s.attribute(1, 2), top);
    EXPECT_EQ(s.character(1, 79), cp437::single_top_right);
    EXPECT_EQ(s.attribute(1, 79), top);
    // Sample columns clear of the title, which with its tees or shadow takes columns 28 to 53 at
    // most.
    for (int column : {3, 27, 54, 78}) {
        EXPECT_EQ(s.character(1, column), cp437::single_horizontal) << column;
        EXPECT_EQ(s.attribute(1, column), top) << column;
    }
    for (int row = 2; row <= 23; ++row) {
        EXPECT_EQ(s.character(row, 2), cp437::single_vertical) << row;
        EXPECT_EQ(s.attribute(row, 2), left) << row;
        EXPECT_EQ(s.character(row, 79), cp437::single_vertical) << row;
        EXPECT_EQ(s.attribute(row, 79), right) << row;
        EXPECT_EQ(s.character(row, 1), ' ');
        EXPECT_EQ(s.character(row, 80), ' ');
    }
    EXPECT_EQ(s.character(24, 2), cp437::single_bottom_left);
    EXPECT_EQ(s.character(24, 79), cp437::single_bottom_right);
    EXPECT_EQ(s.attribute(24, 79), bottom);
    // These columns lie between the button blocks and also miss the shadows and tees beside them,
    // so the same list holds for both pages in both modes.
    for (int column : {3, 5, 21, 31, 48, 53, 76, 78}) {
        EXPECT_EQ(s.character(24, column), cp437::single_horizontal) << column;
        EXPECT_EQ(s.attribute(24, column), bottom) << column;
    }
}

// The title block covers columns 29 to 52 of row 1. Its shadow lies one column to the right and
// half a row down: a lower half block at column 53 of row 1, then upper half blocks under columns
// 30 to 53 of row 2.
TEST(ScreenImages, ColourPageFrameTitleAndShadow) {
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        DrawnImage drawn(page_image(page), false);
        const TextScreen s = drawn.screen();
        expect_frame(s, 0x7F, 0x7F, 0x70, 0x70);
        // The whole screen on light gray, but for the title and the buttons.
        for (int row : {1, 2, 3, 12, 23, 25}) {
            for (int column = 1; column <= 80; ++column) {
                if (row == 1 && column >= 29 && column <= 52) continue;
                // The mask keeps the three background bits, so the foreground may vary. Row 24 is
                // not in the list because the buttons have a background of their own.
                EXPECT_EQ(s.attribute(row, column) & 0x70, 0x70) << row << "," << column;
            }
        }
        EXPECT_EQ(s.text(1, 29, 24), " SIEVER - CONFIGURATION ");
        for (int column = 29; column <= 52; ++column) EXPECT_EQ(s.attribute(1, column), 0x38);
        EXPECT_EQ(s.character(1, 53), cp437::lower_half_block);
        EXPECT_EQ(s.attribute(1, 53), 0x70);
        EXPECT_EQ(s.character(1, 28), cp437::single_horizontal);
        EXPECT_EQ(s.character(1, 54), cp437::single_horizontal);
        for (int column = 30; column <= 53; ++column) {
            EXPECT_EQ(s.character(2, column), cp437::upper_half_block) << column;
            EXPECT_EQ(s.attribute(2, column), 0x70) << column;
        }
        EXPECT_EQ(s.character(2, 29), ' ');
        EXPECT_EQ(s.character(2, 54), ' ');
    }
}

// Buttons throw the same kind of shadow as the title, here from row 24 onto row 25. For <F1> at
// column 8 the text is 4 + 7 = 11 wide, so the closing blank is at column 19, the half block
// beside it at 20, and the shadow runs from 8 to 20.
TEST(ScreenImages, ColourPageButtonsAndTheirShadows) {
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        DrawnImage drawn(page_image(page), false);
        const TextScreen s = drawn.screen();
        // Collects the shadow columns of all buttons, indexed from 1, so that row 25 can be
        // checked as a whole afterwards.
        std::vector<bool> shadow(81, false);
        for (const Button& b : buttons) {
            SCOPED_TRACE(b.key);
            const int width = int(b.key.size() + b.meaning.size());
            const int end = b.column + width;  // closing blank of the block
            EXPECT_EQ(s.text(24, b.column - 1, width + 2), " " + b.key + b.meaning + " ");
            for (int column = b.column - 1; column <= end; ++column) {
                EXPECT_EQ(s.attribute(24, column) & 0x70, 0x20) << column;  // green block
            }
            for (int i = 0; i < int(b.key.size()); ++i) {
                EXPECT_EQ(s.attribute(24, b.column + i) & 0x0F, 0x0E);  // yellow key
            }
            for (int i = 0; i < int(b.meaning.size()); ++i) {
                EXPECT_EQ(s.attribute(24, b.column + int(b.key.size()) + i) & 0x0F, 0x0F);
            }
            EXPECT_EQ(s.character(24, end + 1), cp437::lower_half_block);
            EXPECT_EQ(s.attribute(24, end + 1), 0x70);
            for (int column = b.column; column <= end + 1; ++column) shadow[column] = true;
        }
        // Going over the full row also catches a shadow where none belongs, which a check button
        // by button would miss.
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(s.character(25, column), shadow[column] ? cp437::upper_half_block : ' ')
                << column;
            EXPECT_EQ(s.attribute(25, column), 0x70) << column;
        }
        // The shadows the layout names.
        EXPECT_TRUE(shadow[8] && shadow[20] && !shadow[21] && !shadow[7]);
        EXPECT_TRUE(shadow[34] && shadow[47] && !shadow[48] && !shadow[33]);
        EXPECT_TRUE(shadow[56] && shadow[75] && !shadow[76] && !shadow[55]);
    }
}

// In place of the shadow beside the title, tees at columns 28 and 53 join it to the frame.
TEST(ScreenImages, MonochromePagesAreLightGrayOnBlackWithReverseTitle) {
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        DrawnImage drawn(page_image(page), true);
        const TextScreen s = drawn.screen();
        expect_frame(s, 0x07, 0x07, 0x07, 0x07);
        EXPECT_EQ(s.character(1, 28), cp437::single_left_tee);
        EXPECT_EQ(s.character(1, 53), cp437::single_right_tee);
        EXPECT_EQ(s.attribute(1, 28), 0x07);
        EXPECT_EQ(s.attribute(1, 53), 0x07);
        EXPECT_EQ(s.text(1, 29, 24), " SIEVER - CONFIGURATION ");
        for (int column = 29; column <= 52; ++column) EXPECT_EQ(s.attribute(1, column), 0x70);
        // No shadows: row 2 under the title and row 25 are blank.
        EXPECT_EQ(s.text(2, 3, 60), std::string(60, ' '));
        EXPECT_EQ(s.text(25, 1, 80), std::string(80, ' '));
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(s.attribute(25, column), 0x07);
            EXPECT_EQ(s.attribute(12, column), 0x07);
        }
    }
}

// The two monochrome pages draw their buttons differently. Page 1 sets bright text straight into
// the frame line, while page 2 shows reverse blocks between tees, and there the blanks at both
// ends are part of the block.
TEST(ScreenImages, MonochromeBottomEdgeButtons) {
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        DrawnImage drawn(page_image(page), true);
        const TextScreen s = drawn.screen();
        for (const Button& b : buttons) {
            SCOPED_TRACE(b.key);
            const int width = int(b.key.size() + b.meaning.size());
            const int end = b.column + width;
            EXPECT_EQ(s.text(24, b.column - 1, width + 2), " " + b.key + b.meaning + " ");
            if (page == 1) {
                // Stops before end, which is the closing blank; only the text itself has to be
                // bright.
                for (int column = b.column; column < end; ++column) {
                    EXPECT_EQ(s.attribute(24, column), 0x0F) << column;
                }
                EXPECT_EQ(s.character(24, b.column - 2), cp437::single_horizontal);
                EXPECT_EQ(s.character(24, end + 1), cp437::single_horizontal);
            } else {
                for (int column = b.column - 1; column <= end; ++column) {
                    EXPECT_EQ(s.attribute(24, column), 0x70) << column;
                }
                EXPECT_EQ(s.character(24, b.column - 2), cp437::single_left_tee);
                EXPECT_EQ(s.character(24, end + 1), cp437::single_right_tee);
            }
        }
    }
}

// The help frame covers just part of the screen, so this test checks what is painted and also what
// must survive from the marker. The box takes rows 2 to 4 and columns 24 to 56, with a blank
// column on either side of the frame drawn at 25 and 55.
TEST(ScreenImages, ColourHelpFrame) {
    DrawnImage drawn(ScreenImage::HelpFrame, false);
    const TextScreen s = drawn.screen();
    for (int row = 2; row <= 4; ++row) {
        for (int column = 24; column <= 56; ++column) {
            EXPECT_EQ(s.attribute(row, column) & 0x70, 0x10) << row << "," << column;  // blue
        }
        EXPECT_EQ(s.character(row, 24), ' ');
        EXPECT_EQ(s.character(row, 56), ' ');
    }
    EXPECT_EQ(s.character(2, 25), cp437::single_top_left);
    EXPECT_EQ(s.character(2, 55), cp437::single_top_right);
    EXPECT_EQ(s.character(4, 25), cp437::single_bottom_left);
    EXPECT_EQ(s.character(4, 55), cp437::single_bottom_right);
    EXPECT_EQ(s.character(3, 25), cp437::single_vertical);
    EXPECT_EQ(s.character(3, 55), cp437::single_vertical);
    for (int column = 26; column <= 54; ++column) {
        EXPECT_EQ(s.character(2, column), cp437::single_horizontal);
        EXPECT_EQ(s.character(4, column), cp437::single_horizontal);
        EXPECT_EQ(s.attribute(2, column), 0x1D);
        EXPECT_EQ(s.attribute(4, column), 0x1D);
    }
    EXPECT_EQ(s.attribute(3, 25), 0x1D);
    EXPECT_EQ(s.text(3, 26, 29), " SIEVER - CONFIGURATION HELP ");
    // The title text has a blank at each end, in columns 26 and 54. Their foreground can't be
    // seen, so only the background check above applies to them.
    for (int column = 27; column <= 53; ++column) EXPECT_EQ(s.attribute(3, column), 0x1E);

    // The shadow: black, two columns at the right of rows 3 and 4, and along row 5.
    for (int row : {3, 4}) {
        // The shadow is painted as blanks with attribute 0x00, so it replaces what was there and
        // does not merely darken it.
        for (int column : {57, 58}) {
            EXPECT_EQ(s.character(row, column), ' ');
            EXPECT_EQ(s.attribute(row, column), 0x00);
        }
    }
    for (int column = 26; column <= 58; ++column) {
        EXPECT_EQ(s.character(5, column), ' ');
        EXPECT_EQ(s.attribute(5, column), 0x00) << column;
    }
    EXPECT_EQ(s.text(25, 34, 13), " Press a Key ");
    for (int column = 34; column <= 46; ++column) EXPECT_EQ(s.attribute(25, column), 0x71);

    // Everything to the right of the box and its shadow, and rows 1 and 6-24, is left alone.
    for (int column = 1; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(1, column));
    // Row 2 has no shadow at its right, so there the untouched part begins directly after the box,
    // at column 57 instead of 59.
    for (int column = 57; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(2, column));
    for (int row : {3, 4, 5}) {
        for (int column = 59; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(row, column));
    }
    for (int row = 6; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(row, column));
    }
    // The key prompt takes 13 columns, 34 to 46, and the rest of row 25 after it must be
    // unchanged.
    for (int column = 47; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(25, column));
}

TEST(ScreenImages, MonochromeHelpFrame) {
    DrawnImage drawn(ScreenImage::HelpFrame, true);
    const TextScreen s = drawn.screen();
    EXPECT_EQ(s.character(2, 25), cp437::single_top_left);
    EXPECT_EQ(s.character(2, 55), cp437::single_top_right);
    EXPECT_EQ(s.character(4, 25), cp437::single_bottom_left);
    EXPECT_EQ(s.character(4, 55), cp437::single_bottom_right);
    for (int row = 2; row <= 4; ++row) {
        for (int column = 24; column <= 56; ++column) {
            // The title is shown in reverse, so its columns are skipped here and checked on their
            // own below.
            if (row == 3 && column >= 26 && column <= 54) continue;
            EXPECT_EQ(s.attribute(row, column), 0x07) << row << "," << column;
        }
    }
    EXPECT_EQ(s.text(3, 26, 29), " SIEVER - CONFIGURATION HELP ");
    for (int column = 26; column <= 54; ++column) EXPECT_EQ(s.attribute(3, column), 0x70);
    EXPECT_EQ(s.text(25, 34, 13), " Press a Key ");
    for (int column = 34; column <= 46; ++column) EXPECT_EQ(s.attribute(25, column), 0x70);
    // No shadow.
    for (int row : {2, 3, 4}) {
        for (int column = 57; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(row, column));
    }
    // Begins at row 5, one row higher than in the colour test, since the box has no shadow beneath
    // it.
    for (int row = 5; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(row, column));
    }
    for (int column = 47; column <= 80; ++column) EXPECT_TRUE(drawn.untouched(25, column));
}

}  // namespace
