#pragma once
// The screen services the checks, the help display and the start-up share: one saved copy of
// the screen, and the "Press a Key..." wait.

#include "editor/editor_state.h"

namespace editor {

// Remembers the cursor shape and all 2000 cells of the text screen.
void save_screen(Editor& editor);
// Puts back what save_screen took.
void restore_screen(Editor& editor);

// Writes the bright red "Press a Key..." two rows below the cursor at column 33, waits for any
// key, then clears rows 5 to 24.
void press_a_key(Editor& editor);

// A tone of the editor's checks and prompts.
void sound(Editor& editor, int hz, int ticks);

}  // namespace editor
