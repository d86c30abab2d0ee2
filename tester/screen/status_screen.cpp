#include "tester/screen/status_screen.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_files.h"
#include "tester/screen/status_frame.h"

namespace screen {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr int footer_first_row = 18;
constexpr int footer_lines = 7;

// The row of the file name field.
constexpr int file_name_row = 8;

// The version text in black on light grey over the monochrome logo, for a caller without
// colour; afterwards the caller's cursor goes to row 4.
constexpr std::string_view mono_logo_highlight =
    "\x1b[2;33H\x1b[0;30;47m  SIEVER v1.43a \x1b[0m\x1b[4H";

// The plain banner for a terminal without ANSI: no escape sequences.
constexpr std::string_view banner_second_line =
    "Upload tester: please wait while your file is checked.";

std::string blanks(int count) {
    return std::string(std::size_t(std::max(count, 0)), ' ');
}

// Up to `limit` lines of a text file. A line ends at CR LF, CR or LF; Ctrl-Z ends the text.
// False when the file cannot be opened.
bool read_text_lines(dos::DosFiles& files, const std::string& path, int limit,
                     std::vector<std::string>& lines) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return false;
    std::string line;
    bool after_cr = false;
    bool ended = false;
    char block[512];
    while (!ended && int(lines.size()) < limit) {
        const dos::Result<int> got = files.read(opened.value, block, int(sizeof block));
        if (!got.ok() || got.value <= 0) break;
        for (int i = 0; i < got.value && int(lines.size()) < limit; ++i) {
            const char c = block[i];
            if (c == '\n' && after_cr) {
                after_cr = false;
                continue;
            }
            after_cr = false;
            if (c == '\x1a') {
                ended = true;
                break;
            }
            if (c == '\r' || c == '\n') {
                lines.push_back(std::move(line));
                line.clear();
                after_cr = c == '\r';
            } else {
                line += c;
            }
        }
    }
    if (!line.empty() && int(lines.size()) < limit) lines.push_back(std::move(line));
    files.close(opened.value);
    return true;
}

}  // namespace

StatusScreen::StatusScreen(LocalScreen& local, caller::CallerLink& link, dos::DosFiles& files)
    : local_(local), link_(link), files_(files) {}

void StatusScreen::select_colour_set(bool colour) {
    colour_caller_ = colour;
    if (colour) {
        normal_colour_ = "\x1b[0;30;47m";
        alert_colour_ = "\x1b[0;31;47m";
    } else {
        normal_colour_ = "\x1b[0;37;40m";
        alert_colour_ = normal_colour_;
    }
    local_.writer().set_colour_mode(colour);
}

void StatusScreen::draw_status_screen() {
    local_.set_cursor(1, 1);
    // An ANSI-BBS terminal clears on the form feed; a VT-class one (xterm, PuTTY, a telnet
    // client) takes it for a line feed, so an ANSI caller also gets cursor home and erase.
    show_text(ansi_terminal_ ? "\f\x1b[H\x1b[2J" : "\f");
    if (!ansi_terminal_) {
        show_line(version_text);
        show_line(banner_second_line);
        show_line("");
        return;
    }
    draw_frame();
    draw_footer();
}

void StatusScreen::draw_frame() {
    int rows_sent = 0;
    for (const std::string& frame_line : frame_lines(colour_caller_)) {
        const std::string line = frame_line + std::string(crlf);
        local_.write_local(line);
        if (!link_.active() || !link_.caller_carrier()) continue;
        if (colour_caller_) {
            link_.send_to_caller(line);
            continue;
        }
        // Without colour the caller gets the characters the line left on the local screen.
        ++rows_sent;
        link_.send_to_caller(local_.read_characters(rows_sent, 1, 79) + std::string(crlf));
        if (rows_sent == 3) {
            link_.send_to_caller(mono_logo_highlight);
            local_.paint_rect(2, 33, 2, 48, 0x70);
        }
    }
}

bool StatusScreen::file_exists(const std::string& path) const {
    const dos::Result<std::uint8_t> attributes = files_.get_attributes(path);
    return attributes.ok() && (attributes.value & (dos::attr::Directory | dos::attr::Volume)) == 0;
}

std::string StatusScreen::choose_footer() const {
    if (colour_caller_ && file_exists(footer_file_ + "G")) return footer_file_ + "G";
    if (file_exists(footer_file_)) return footer_file_;
    return {};
}

void StatusScreen::draw_footer() {
    if (footer_file_.empty()) return;
    constexpr std::string_view footer_home = "\x1b[18H";
    local_.set_cursor(footer_first_row, 1);
    local_.write_local(footer_home);
    mirror_text(footer_home);
    const std::string path = choose_footer();
    if (path.empty()) return;
    std::vector<std::string> lines;
    if (!read_text_lines(files_, path, footer_lines, lines)) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last row stays without CR LF, so the screen does not scroll.
        const std::string text = i + 1 < footer_lines ? lines[i] + std::string(crlf) : lines[i];
        local_.write_local(text);
        mirror_text(text);
    }
    local_.write_local(footer_home);
    mirror_text(footer_home);
}

void StatusScreen::show_file_name(std::string_view name) {
    if (!ansi_terminal_) {
        show_text(blanks(30) + "Testing: " + std::string(name) + "\r\n\r\n");
        return;
    }
    // A name too long to centre starts in column 1 rather than at a negative column.
    const int column = std::max(1, (12 - int(name.size())) / 2 + 10);
    show_text(normal_colour_ + "\x1b[" + std::to_string(file_name_row) + ";" +
              std::to_string(column) + "H" + std::string(name));
}

void StatusScreen::show_function(std::string_view text, bool alert) {
    show_field({"   Function: ", "\x1b[8;34H", 39, 0}, text, alert);
}

void StatusScreen::show_last_status(std::string_view text, bool alert) {
    show_field({"Last Status: ", "\x1b[14;9H", 63, 1}, text, alert);
}

void StatusScreen::show_field(const Field& field, std::string_view text, bool alert) {
    if (!ansi_terminal_) {
        show_line(std::string(field.plain_label) + std::string(text));
        return;
    }
    std::string shown(text);
    const int c = (field.width - int(text.size())) / 2;
    // The blanks clear what a longer earlier text left.
    if (c > 1) shown = blanks(c + field.extra_lead) + shown + blanks(c + 2);
    show_text((alert ? alert_colour_ : normal_colour_) + std::string(field.position) + shown);
}

void StatusScreen::show_text(std::string_view text) {
    local_.write_local(text);
    mirror_text(text);
}

void StatusScreen::show_line(std::string_view text) {
    local_.write_local(std::string(text) + std::string(crlf));
    mirror_line(text);
}

void StatusScreen::mirror_text(std::string_view text) {
    if (link_.active()) link_.send_to_caller(text);
}

void StatusScreen::mirror_line(std::string_view text) {
    if (link_.active()) link_.send_to_caller(std::string(text) + std::string(crlf));
}

}  // namespace screen
