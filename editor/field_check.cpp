/*
 * Checks a field's value once it is left. check_field picks the test by field kind; only a badly
 * formed data directory sends the user back, the other cases at most show a message. The message
 * paths share one pattern: open_message_area takes the single saved screen, text, a tone and a
 * wait follow, and restore_screen brings the page back, so an opened area must be restored before
 * another one opens. Looking for a directory also moves the current drive and directory, and that
 * outlasts the check.
 */
#include "editor/field_check.h"

#include "editor/screen_cells.h"
#include "editor/screen_services.h"
#include "platform/bios/ticks.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::uint8_t message_background = 0x0F;
constexpr int warning_hz = 150;
constexpr int warning_ticks = 4;
constexpr int created_pause_ticks = 27;
constexpr std::size_t shortest_directory = 5;
// Lower than the limit for data directories, so a program directory such as C:\A can still be
// created.
constexpr std::size_t shortest_created = 4;

// Saves the screen and blanks the message area under rows 9 to 23.
void open_message_area(Editor& editor) {
    save_screen(editor);
    clear_rows(editor.machine.video(), 9, 23, message_background);
}

void write_message(Editor& editor, int row, const std::string& text) {
    write_centred(editor.machine.video(), row, text, editor.attrs.field_attr);
}

// Puts the cursor at column 1 of `row` and waits for a key under it.
void wait_below(Editor& editor, int row) {
    // set_cursor counts rows from 0, the messages from 1. press_a_key places its text relative to
    // this cursor.
    editor.machine.video().set_cursor(row - 1, 0);
    press_a_key(editor);
}

bool directory_exists(dos::DosFiles& files, const std::string& path) {
    // A failed query counts as missing, and so does a plain file of that name.
    const dos::Result<std::uint8_t> found = files.get_attributes(path);
    return found.ok() && (found.value & dos::attr::Directory) != 0;
}

bool file_exists(dos::DosFiles& files, const std::string& path) {
    const dos::Result<std::uint8_t> found = files.get_attributes(path);
    return found.ok() && (found.value & dos::attr::Directory) == 0;
}

void refuse_directory_format(Editor& editor, const std::string& value) {
    open_message_area(editor);
    write_message(editor, 10,
                  " The WORK Directory (" + value + ") MUST be at least 5 characters in length! ");
    write_message(editor, 12, " The WORK directory name MUST be in the format 'C:\\WORKDIR' ");
    sound(editor, warning_hz, warning_ticks);
    wait_below(editor, 13);
    restore_screen(editor);
}

void warn_missing_program(Editor& editor, const std::string& value) {
    open_message_area(editor);
    write_message(editor, 10, " Warning!  '" + value + "' not located! ");
    editor.machine.video().set_cursor(12, 0);
    sound(editor, warning_hz, warning_ticks);
    press_a_key(editor);
    restore_screen(editor);
}

}  // namespace

bool directory_format_ok(std::string_view value) {
    // The length is tested first, so value[1] exists when it is read.
    return value.size() >= shortest_directory && value[1] == ':';
}

bool check_field(Editor& editor, FieldKind kind, const std::string& value) {
    switch (kind) {
        case FieldKind::Plain:
            return false;
        case FieldKind::Directory:
            if (!directory_format_ok(value)) {
                refuse_directory_format(editor, value);
                return true;
            }
            ensure_directory(editor, value);
            return false;
        case FieldKind::ProgramDirectory:
            ensure_directory(editor, value.empty() ? value : value.substr(0, value.size() - 1));
            return false;
        case FieldKind::ProgramFile:
            if (!value.empty() && !file_exists(editor.machine.files(), value)) {
                warn_missing_program(editor, value);
            }
            return false;
    }
    return false;
}

void ensure_directory(Editor& editor, const std::string& path) {
    if (path.size() < shortest_created) return;
    dos::DosFiles& files = editor.machine.files();
    const char letter = dos::upper_dos(path[0]);
    // Drive numbers start at 0, so C selects drive 2.
    if (letter >= 'A' && letter <= 'Z') files.set_current_drive(letter - 'A');
    // The change of directory doubles as the test that it exists; on success the drive stays in
    // it.
    if (files.change_directory(path) == dos::Error::None) return;

    open_message_area(editor);
    write_message(editor, 12, " " + path + " Created! ");
    sound(editor, warning_hz, warning_ticks);
    editor.machine.ticks().pause(created_pause_ticks);
    // Each ancestor first; failures (it exists, "C:" is no directory name, the disk refuses)
    // are found out below.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
        // For C:\A\B this tries C: and then C:\A; the full path follows after the loop.
        files.make_directory(path.substr(0, at));
    }
    files.make_directory(path);
    if (!directory_exists(files, path)) {
        write_message(editor, 14, " " + path + " could NOT be created! ");
        sound(editor, warning_hz, warning_ticks);
        wait_below(editor, 15);
    }
    restore_screen(editor);
}

}  // namespace editor
