#pragma once
// Gives the terminal back when a signal ends the program while it holds the terminal: the
// keyboard's saved terminal mode is put back and the screen's colours, wrapping and cursor
// reset, then the signal takes its usual course. Signals the program handles itself are left
// alone.

#include <termios.h>

namespace host {

// The terminal on `fd` is in raw mode; `saved` is the mode to put back.
void guard_terminal_mode(int fd, const termios& saved);
void unguard_terminal_mode();
// The presenter draws on the terminal `fd`.
void guard_screen(int fd);
void unguard_screen();

}  // namespace host
