/*
 * Lays out the configuration editor's pages and help frame as canvases, from tables of labels and
 * buttons shared by the colour and monochrome versions. A page starts with a blank over the whole
 * screen, then the frame, and then the title, labels and buttons, which overwrite parts of it;
 * changing that order would erase them. The help frame draws only some rows, but fills each of
 * those from column 1 without a gap, because encode_image returns nothing for a row with a hole
 * before its last drawn cell.
 */
#include "tools/screen_images/compose_screens.h"

#include <string>
#include <string_view>
#include <vector>

#include "editor/cp437.h"

namespace screen_images {

namespace {

// Attributes: background in the high nibble, foreground in the low one.
constexpr std::uint8_t black_on_gray = 0x70;
constexpr std::uint8_t white_on_gray = 0x7F;
constexpr std::uint8_t blue_on_gray = 0x71;
constexpr std::uint8_t dark_gray_on_cyan = 0x38;
constexpr std::uint8_t yellow_on_green = 0x2E;
constexpr std::uint8_t white_on_green = 0x2F;
constexpr std::uint8_t magenta_on_blue = 0x1D;
constexpr std::uint8_t yellow_on_blue = 0x1E;
constexpr std::uint8_t black = 0x00;
constexpr std::uint8_t gray_on_black = 0x07;
constexpr std::uint8_t bright_on_black = 0x0F;
constexpr std::uint8_t reverse = 0x70;

constexpr std::string_view title = "SIEVER - CONFIGURATION";
constexpr int title_column = 30;
constexpr int page_number_column = 65;
constexpr int label_column = 4;
// Labels start at column 4, which leaves 41 columns before the colon. The longest one, "Minimum
// GIF Resolution Allowed (See Help)", fills exactly 4 to 44; the colon is put after the text, so
// it would overwrite the 42nd character of a longer label.
constexpr int colon_column = 45;
constexpr int frame_left = 2;
constexpr int frame_right = 79;
// Row 25 stays free below the frame; the colour pages put the button shadows there.
constexpr int frame_bottom = 24;

struct Label {
    int row;
    std::string_view colour;
    std::string_view mono;  // empty: as in colour
};

const std::vector<Label> page1_labels = {
    {4, "BBS Node Directory", ""},
    {5, "SIEVER Work Directory", ""},
    {6, "VIRUS Holding Directory", ""},
    {7, "Loc of PKZIP.EXE and PKUNZIP.EXE", ""},
    {8, "Accept ZIP Archives", ""},
    {9, "Loc of LHA.EXE", ""},
    {10, "Accept LHA Archives", ""},
    {11, "Loc of ARJ.EXE", ""},
    {12, "Accept ARJ Archives", ""},
    {13, "Accept GIF Uploads", ""},
    {14, "Path and Name of TDCHECK.EXE", "Path & Name of TDCHECK.EXE"},
    {15, "Accept Teledisk Uploads", ""},
    {16, "Location & Name of SCAN.EXE", ""},
    {17, "Scan Command-Line Parameters", ""},
    {18, "Swap to EMS, XMS or Disk", ""},
    {19, "Oldest File to Accept (#### of Days)", ""},
    {20, "Percentage of Overage File to Allow", ""},
    {21, "Accept non ZIP/ARJ/LHA/GIF/TD0 Files", ""},
    {22, "Path & Name of an AD File to add", ""},
};

const std::vector<Label> page2_labels = {
    {3, "Path & Name of File with Files to Delete", ""},
    {5, "Comm Driver to Use", ""},
    {6, "Serial Port BASE Address (if non-std)", ""},
    {7, "Serial Port IRQ Number (if non-std)", ""},
    {9, "Create a FILE_ID.DIZ from UPDESC.x", ""},
    {11, "Enter an Archive Format to Convert to", ""},
    {12, "Convert files other than ZIP/ARJ/LHA", ""},
    {14, "Path & Name of a ZIP/ARJ Comment File", ""},
    {15, "Path and name of a FOOTER File", ""},
    {18, "Add #, Newest & Oldest to Description", ""},
    {20, "Minimum GIF Resolution Allowed (See Help)", ""},
};

constexpr int driver_note_row = 5;
constexpr int driver_note_column = 54;
constexpr std::string_view driver_note = "(A=Async; F=Fossil)";

// The key buttons set into the bottom edge: the key, then its meaning.
struct Button {
    int column;  // of the text; the button's block starts one column before
    std::string_view key;
    std::string_view meaning;
};

const std::vector<Button> buttons = {
    {8, "<F1>", " = Help"},
    {34, "<ESC>", " = Exit"},
    {56, "<F2>", " = Toggle Page"},
};

// Counts the text without the blanks around it: "<F1>" and " = Help" give 4 + 7 = 11, so text
// starting at column 8 ends at 18 and the closing blank falls on 19.
int button_width(const Button& b) {
    return int(b.key.size() + b.meaning.size());
}

// Any page other than 1 gets the page 2 labels, but the driver note appears only when page is
// exactly 2. The note shares row 5 with "Comm Driver to Use" and starts to the right of its colon.
void put_labels(Canvas& canvas, int page, bool mono, std::uint8_t attribute) {
    for (const Label& label : page == 1 ? page1_labels : page2_labels) {
        const std::string_view text = mono && !label.mono.empty() ? label.mono : label.colour;
        canvas.text(label.row, label_column, text, attribute);
        canvas.put(label.row, colon_column, ':', attribute);
    }
    if (page == 2) canvas.text(driver_note_row, driver_note_column, driver_note, attribute);
}

std::string page_number(int page) {
    return "Page " + std::to_string(page) + " of 2";
}

Canvas compose_colour_page(int page) {
    Canvas canvas;
    // Marks all 2000 cells as drawn, so a page has no holes whatever is placed on it afterwards.
    canvas.fill_block(1, canvas_rows, 1, canvas_columns, ' ', black_on_gray);
    canvas.frame(1, frame_left, frame_bottom, frame_right,
                 FrameStyle{white_on_gray, white_on_gray, black_on_gray, black_on_gray});

    // The title has 22 characters, so it covers columns 30 to 51 and this is column 52.
    const int title_end = title_column + int(title.size());  // the blank after the title
    canvas.put(1, title_column - 1, ' ', dark_gray_on_cyan);
    canvas.text(1, title_column, title, dark_gray_on_cyan);
    canvas.put(1, title_end, ' ', dark_gray_on_cyan);
    // The shadow is made of half blocks: a lower half beside the bar at column 53, then upper
    // halves in row 2 from 30 to 53. Starting one column right of the bar's left end at 29 makes
    // it look shifted to the lower right.
    canvas.put(1, title_end + 1, cp437::lower_half_block, black_on_gray);
    canvas.fill(2, title_column, title_end + 1, cp437::upper_half_block, black_on_gray);

    canvas.text(2, page_number_column, page_number(page), blue_on_gray);
    put_labels(canvas, page, false, black_on_gray);

    for (const Button& b : buttons) {
        // For "<F1>" the block runs from column 7 to 19, with its shadow at column 20 of row 24
        // and under it from 8 to 20 in row 25. The blocks overwrite the frame's bottom edge, so
        // they must follow the frame call.
        const int end = b.column + button_width(b);  // the blank closing the block
        canvas.put(frame_bottom, b.column - 1, ' ', yellow_on_green);
        canvas.text(frame_bottom, b.column, b.key, yellow_on_green);
        canvas.text(frame_bottom, b.column + int(b.key.size()), b.meaning, white_on_green);
        canvas.put(frame_bottom, end, ' ', white_on_green);
        canvas.put(frame_bottom, end + 1, cp437::lower_half_block, black_on_gray);
        canvas.fill(frame_bottom + 1, b.column, end + 1, cp437::upper_half_block, black_on_gray);
    }
    return canvas;
}

Canvas compose_mono_page(int page) {
    Canvas canvas;
    canvas.fill_block(1, canvas_rows, 1, canvas_columns, ' ', gray_on_black);
    canvas.frame(1, frame_left, frame_bottom, frame_right,
                 FrameStyle{gray_on_black, gray_on_black, gray_on_black, gray_on_black});

    const int title_end = title_column + int(title.size());
    // Instead of a shadow, tees at columns 28 and 53 end the frame line on both sides of the
    // reversed title bar.
    canvas.put(1, title_column - 2, cp437::single_left_tee, gray_on_black);
    canvas.put(1, title_column - 1, ' ', reverse);
    canvas.text(1, title_column, title, reverse);
    canvas.put(1, title_end, ' ', reverse);
    canvas.put(1, title_end + 1, cp437::single_right_tee, gray_on_black);

    canvas.text(2, page_number_column, page_number(page),
                page == 1 ? bright_on_black : gray_on_black);
    put_labels(canvas, page, true, gray_on_black);

    for (const Button& b : buttons) {
        const int end = b.column + button_width(b);
        // The two monochrome pages show their buttons differently: page 1 has bright text between
        // plain blanks, page 2 a reversed block between tees. On page 2 "<F1>" has its tees at
        // columns 6 and 20, around a block from 7 to 19.
        if (page == 1) {
            canvas.put(frame_bottom, b.column - 1, ' ', gray_on_black);
            canvas.text(frame_bottom, b.column, b.key, bright_on_black);
            canvas.text(frame_bottom, b.column + int(b.key.size()), b.meaning, bright_on_black);
            canvas.put(frame_bottom, end, ' ', gray_on_black);
        } else {
            canvas.put(frame_bottom, b.column - 2, cp437::single_left_tee, gray_on_black);
            canvas.put(frame_bottom, b.column - 1, ' ', reverse);
            canvas.text(frame_bottom, b.column, b.key, reverse);
            canvas.text(frame_bottom, b.column + int(b.key.size()), b.meaning, reverse);
            canvas.put(frame_bottom, end, ' ', reverse);
            canvas.put(frame_bottom, end + 1, cp437::single_right_tee, gray_on_black);
        }
    }
    return canvas;
}

constexpr std::string_view help_title = "SIEVER - CONFIGURATION HELP";
constexpr int help_box_left = 24;
constexpr int help_box_right = 56;
constexpr int help_title_column = 27;
constexpr std::string_view press_a_key = "Press a Key";
constexpr int press_a_key_column = 35;
// The stream cannot skip cells, so the cells to the left of the boxes are written as the
// blanks in 07h that the help display and the save prompt draw the frame over.
constexpr std::uint8_t filler = gray_on_black;

}  // namespace

Canvas compose_page(int page, bool mono) {
    return mono ? compose_mono_page(page) : compose_colour_page(page);
}

// Rows 1 and 6 to 24 are left undrawn, and so is row 5 in monochrome, so the image leaves the
// screen as it was there.
Canvas compose_help_frame(bool mono) {
    Canvas canvas;
    const std::uint8_t box = mono ? gray_on_black : magenta_on_blue;
    const std::uint8_t title_attribute = mono ? reverse : yellow_on_blue;
    const std::uint8_t key_attribute = mono ? reverse : blue_on_gray;

    // Without these cells the rows would begin with a hole at column 1 and encode_image would
    // return an empty result.
    canvas.fill_block(2, 4, 1, help_box_left - 1, ' ', filler);
    canvas.fill_block(2, 4, help_box_left, help_box_right, ' ', box);
    canvas.frame(2, help_box_left + 1, 4, help_box_right - 1, FrameStyle{box, box, box, box});
    // The bar spans columns 26 to 54 inside the frame; the 27 characters of the title take 27 to
    // 53, leaving one blank at each end.
    canvas.fill(3, help_box_left + 2, help_box_right - 2, ' ', title_attribute);
    canvas.text(3, help_title_column, help_title, title_attribute);
    if (!mono) {
        // The shadow lies two columns right and one row down: columns 57 and 58 beside the box,
        // then 26 to 58 in row 5. Its black blanks have the same values as an untouched cell, but
        // being drawn they are written to the image.
        canvas.fill_block(3, 4, help_box_right + 1, help_box_right + 2, ' ', black);
        canvas.fill(5, 1, help_box_left + 1, ' ', filler);
        canvas.fill(5, help_box_left + 2, help_box_right + 2, ' ', black);
    }

    // The 11 characters end at column 45, so the closing blank is at 46 and the bar covers 34 to
    // 46.
    const int key_end = press_a_key_column + int(press_a_key.size());
    canvas.fill(canvas_rows, 1, press_a_key_column - 2, ' ', filler);
    canvas.fill(canvas_rows, press_a_key_column - 1, key_end, ' ', key_attribute);
    canvas.text(canvas_rows, press_a_key_column, press_a_key, key_attribute);
    return canvas;
}

}  // namespace screen_images
