/*
 * Picks the screen attributes for the adapter class and folds BIOS keys into one signed number:
 * F1, scan code 59, becomes -59.
 */
#include "editor/editor_state.h"

#include "platform/bios/keyboard.h"
#include "platform/machine.h"

namespace editor {

EditorAttributes attributes_for(bool mono) {
    if (mono) return EditorAttributes{0x07, 0x70, 0x0F};
    return EditorAttributes{0x71, 0x0E, 0x70};
}

int read_editor_key(pc::Machine& machine) {
    const bios::Key key = machine.keyboard().read_key();
    if (key.character != 0) return key.character;
    return -int(key.scan);
}

}  // namespace editor
