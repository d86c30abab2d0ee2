#include "common/config_file.h"
#include "editor/editor_driver.h"
#include "editor/help.h"
#include "editor/screen_cells.h"
#include "editor/screen_services.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::uint8_t intro_attr = 0x0F;        // white on black
constexpr std::uint8_t intro_title_attr = 0x0E;  // yellow on black

void show_introduction(Editor& editor) {
    bios::Video& video = editor.machine.video();
    clear_rows(video, 4, 24, intro_attr);
    write_text(video, 8, 1,
               "   This configuration utility is designed to assist you in easily configuring",
               intro_title_attr);
    write_text(video, 9, 1, "   'SIEVER' for use as an in-depth upload file verification utility.",
               intro_title_attr);
    write_text(video, 11, 1,
               "   You will be asked to answer questions  regarding directory paths  and  the",
               intro_attr);
    write_text(video, 12, 1,
               "   location of specific files.  This utility  `ASSUMES'  you have significant",
               intro_attr);
    write_text(video, 13, 1, "   experience with DOS.", intro_attr);
    video.set_cursor(13, 0);
    press_a_key(editor);
}

// A name such as C:X.CFG lies in drive C's current directory, which the directory checks change
// while the fields are edited: it is fixed to its full name at once, so that the file saved is
// the file read.
std::string anchored_config_path(const dos::DosFiles& files, std::string path) {
    if (path.size() < 3 || path[1] != ':' || path[2] == '\\') return path;
    const dos::Result<std::string> full = files.canonical_name(path);
    return full.ok() ? full.value : path;
}

}  // namespace

std::string config_path_for(std::string_view command_tail, std::string_view start_dir) {
    const std::string_view given = dos::trim_leading_blanks(command_tail);
    std::string name(given.empty() ? default_config_name : given);
    if (name.size() >= 2 && name[1] == ':') return name;
    // At a drive's root the start directory already ends in its backslash.
    std::string path(start_dir);
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + name;
}

int run_editor(pc::Machine& machine) {
    Editor editor(machine);
    EditorState& state = editor.state;
    editor.adapter = detect_adapter(machine.video());
    state.mono = is_mono(editor.adapter);
    editor.attrs = attributes_for(state.mono);

    dos::DosFiles& files = machine.files();
    state.start_dir = files.current_directory().value;
    state.program_path = machine.process().program_path();
    clear_rows(machine.video(), 1, 25, intro_attr);

    state.config_path = anchored_config_path(
        files, config_path_for(machine.process().command_tail(), state.start_dir));
    state.help_text =
        load_help(files, machine.speaker(), state.config_path, state.start_dir, state.program_path);
    // A missing or short file leaves the lines it lacks empty.
    cfg::read_config_lines(files, state.config_path, state.lines);

    show_introduction(editor);
    state.page = 1;
    for (;;) {
        edit_pages(editor);
        const PromptAnswer answer = save_prompt(editor);
        if (answer == PromptAnswer::Continue) continue;
        if (answer == PromptAnswer::Abort) return closing_screen(editor, ClosingOutcome::NotSaved);
        const dos::Error error = save_config(editor);
        return closing_screen(
            editor, error == dos::Error::None ? ClosingOutcome::Saved : ClosingOutcome::SaveFailed);
    }
}

}  // namespace editor
