#pragma once
// The editor's driver: start-up, the two pages, the save prompt, writing the file and the
// closing screen.

#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "platform/dos/dos_error.h"

namespace pc {
class Machine;
}

namespace editor {

// Runs the editor from its command tail to the closing screen; returns the exit code: 0, or 1
// when the file could not be written.
int run_editor(pc::Machine& machine);

// The configuration file's path from the command tail: leading blanks and tabs removed,
// "SIEVER.CFG" when nothing is left; a name without a drive is put under `start_dir`.
std::string config_path_for(std::string_view command_tail, std::string_view start_dir);

// Draws the current page's image and every field's value.
void display_page(Editor& editor);

// Edits the current page's fields (switching pages on F2) until a field is left with Esc.
void edit_pages(Editor& editor);

// Empty, or with the letter x (either case) exactly twice, as 640x480x256.
bool gif_resolution_ok(std::string_view value);

enum class PromptAnswer { Save, Continue, Abort };
PromptAnswer save_prompt(Editor& editor);

// Writes the 36 lines; returns None or the DOS error that stopped the write.
dos::Error save_config(Editor& editor);

enum class ClosingOutcome { Saved, NotSaved, SaveFailed };
// Puts back the start directory, draws the red closing frame with its message and leaves the
// cursor below it. Returns the program's exit code.
int closing_screen(Editor& editor, ClosingOutcome outcome);

}  // namespace editor
