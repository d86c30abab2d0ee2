/*
 * Adapts the local screen to the interface the command runner draws through, forwarding each call
 * at once. It holds only a reference, so the local screen must outlive it, and it shares that
 * screen's single save area with other users.
 */
#pragma once
// The local screen as the command runner sees it around a child program.

#include "tester/exec/command_runner.h"
#include "tester/screen/local_screen.h"

namespace screen {

class RunnerScreen : public exec::LocalScreen {
public:
    explicit RunnerScreen(screen::LocalScreen& local) : local_(local) {}

    void save_screen() override { local_.save_screen(); }
    void restore_screen() override { local_.restore_screen(); }
    void fill_rectangle(int top_row, int left_column, int bottom_row, int right_column,
                        int attribute) override {
        // Only the low eight bits of the attribute reach the cells.
        local_.fill_rect(top_row, left_column, bottom_row, right_column,
                         static_cast<std::uint8_t>(attribute));
    }
    void write_local(std::string_view text) override { local_.write_local(text); }
    void move_cursor(int row, int column) override { local_.set_cursor(row, column); }
    void repaint() override { local_.cells().repaint(); }

private:
    // The qualifier is needed: inside this class a plain LocalScreen names the base class.
    screen::LocalScreen& local_;
};

}  // namespace screen
