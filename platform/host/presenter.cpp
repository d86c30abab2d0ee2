/*
 * Copies the video state into a value that can be compared, turns text cells into UTF-8 lines, and
 * picks the presenter that suits a descriptor. The text presenter stays silent until finish(),
 * when it reads the text memory as it then stands.
 */
#include "platform/host/presenter.h"

#include <unistd.h>

#include <cstring>

#include "platform/host/cp437.h"

namespace host {

ScreenState capture_screen(bios::Video& video) {
    ScreenState state;
    // The length is the destination's, so video.text() must give at least that many bytes.
    std::memcpy(state.cells.data(), video.text(), state.cells.size());
    state.cursor_row = video.cursor_row();
    state.cursor_column = video.cursor_column();
    state.cursor_visible = video.cursor_visible();
    state.cursor_block = video.cursor_block();
    state.monochrome = video.monochrome();
    return state;
}

std::string final_screen_text(const std::uint8_t* cells) {
    std::string text;
    for (int row = 0; row < bios::screen_rows; ++row) {
        // A cell is two bytes, character first and attribute second: with 80 columns, row 2 starts
        // at byte 320.
        const std::uint8_t* line = cells + row * bios::screen_columns * 2;
        int length = bios::screen_columns;
        // 00h, blank and FFh all draw as an empty cell.
        while (length > 0 && (line[2 * (length - 1)] == 0x00 || line[2 * (length - 1)] == ' ' ||
                              line[2 * (length - 1)] == 0xFF)) {
            --length;
        }
        // Blanks before the last visible character are kept, so columns stay aligned.
        for (int column = 0; column < length; ++column) text += cp437_to_utf8(line[2 * column]);
        text += '\n';
    }
    return text;
}

namespace {

class NullPresenter : public Presenter {};

class TextPresenter : public Presenter {
public:
    TextPresenter(bios::Video& video, int fd) : video_(video), fd_(fd) {}
    void finish() override { write_all(fd_, final_screen_text(video_.text())); }

private:
    // Held by reference: the video must outlive the presenter.
    bios::Video& video_;
    int fd_;
};

}  // namespace

std::unique_ptr<Presenter> make_null_presenter() {
    return std::make_unique<NullPresenter>();
}

std::unique_ptr<Presenter> make_text_presenter(bios::Video& video, int fd) {
    return std::make_unique<TextPresenter>(video, fd);
}

std::unique_ptr<Presenter> make_presenter(bios::Video& video, int fd) {
    if (fd < 0) return make_null_presenter();
    if (::isatty(fd)) return make_terminal_presenter(video, fd);
    return make_text_presenter(video, fd);
}

}  // namespace host
