#pragma once
// Shows the 80x25 text memory on the host. On a terminal the screen is shown live (CP437 drawn
// as UTF-8, attributes as colours, the cursor with its shape); anywhere else the final screen
// is written as 25 lines of UTF-8 text when the program ends.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bios/video.h"
#include "platform/host/output.h"

namespace host {

// What the presenter shows: the cells and the cursor.
struct ScreenState {
    std::array<std::uint8_t, bios::screen_bytes> cells{};
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;
    bool cursor_block = false;
    bool monochrome = false;

    bool operator==(const ScreenState&) const = default;
};

ScreenState capture_screen(bios::Video& video);

// The final screen: 25 lines of UTF-8, each without its trailing blanks, each ending in LF.
std::string final_screen_text(const std::uint8_t* cells);

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows what changed since the last call; cheap when nothing did.
    virtual void refresh() {}
    // Draws the whole screen again (after a child program has used the terminal).
    virtual void repaint() {}
    // The program ends: the last screen is shown or written, the terminal given back.
    virtual void finish() {}
    // The speaker sounds.
    virtual void ring() {}
    // False while the screen cannot be shown (a terminal smaller than 80x25): keys wait.
    virtual bool showing() { return true; }
};

// A presenter that shows nothing (tests, stand-ins).
std::unique_ptr<Presenter> make_null_presenter();
// Writes the final screen as text to `fd` at finish().
std::unique_ptr<Presenter> make_text_presenter(bios::Video& video, int fd);
// Drives the terminal on `fd` with ANSI sequences.
std::unique_ptr<Presenter> make_terminal_presenter(bios::Video& video, int fd);
// The terminal presenter when `fd` is a terminal, the text one otherwise, none for fd < 0.
std::unique_ptr<Presenter> make_presenter(bios::Video& video, int fd);

}  // namespace host
