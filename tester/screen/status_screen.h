#pragma once
// The status screen: the frame with the upload's file name, the Function line and the Last
// Status line, or plain text lines for a terminal without ANSI. Every update goes to the local
// screen and, while the caller link is active, the same text to the caller.

#include <string>
#include <string_view>

#include "tester/link/caller_link.h"
#include "tester/screen/local_screen.h"

namespace dos {
class DosFiles;
}

namespace screen {

class StatusScreen {
public:
    // `files` reads the footer; `link` carries the mirror to the caller.
    StatusScreen(LocalScreen& local, caller::CallerLink& link, dos::DosFiles& files);

    // The run values the screen depends on. Until they are set: no colour set chosen (empty
    // colour texts, colour mode on), no ANSI terminal, no footer.
    void select_colour_set(bool colour);
    void set_ansi_terminal(bool ansi) { ansi_terminal_ = ansi; }
    void set_footer_file(std::string footer_file) { footer_file_ = std::move(footer_file); }

    bool ansi_terminal() const { return ansi_terminal_; }
    // The colour sequences of the chosen set.
    const std::string& normal_colour() const { return normal_colour_; }
    const std::string& alert_colour() const { return alert_colour_; }

    // Clears both screens, then the frame and the footer, or the plain banner without ANSI.
    void draw_status_screen();
    void show_file_name(std::string_view name);
    void show_function(std::string_view text, bool alert = false);
    void show_last_status(std::string_view text, bool alert = false);

    void show_text(std::string_view text);
    void show_line(std::string_view text);
    void mirror_text(std::string_view text);
    void mirror_line(std::string_view text);

    LocalScreen& local() { return local_; }

private:
    // The Function and the Last Status line: a label without ANSI; with it, a place and the
    // width the text is centred in (blanks before and after it when it is short enough).
    struct Field {
        std::string_view plain_label;
        std::string_view position;
        int width;
        int extra_lead;
    };
    void show_field(const Field& field, std::string_view text, bool alert);
    void draw_frame();
    void draw_footer();
    // The footer file to show; empty when there is none.
    std::string choose_footer() const;
    bool file_exists(const std::string& path) const;

    LocalScreen& local_;
    caller::CallerLink& link_;
    dos::DosFiles& files_;
    std::string normal_colour_;
    std::string alert_colour_;
    std::string footer_file_;
    bool colour_caller_ = false;
    bool ansi_terminal_ = false;
};

}  // namespace screen
