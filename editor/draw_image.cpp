/*
 * Paints a stored screen image into text memory at the segment belonging to the current video
 * mode, or prints a message and draws nothing when the mode has none.
 */
#include <functional>

#include "editor/stored_image.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace editor {

void draw_image(pc::Machine& machine, StoredImage image) {
    bios::Video& video = machine.video();
    const std::uint16_t segment = text_segment_for_mode(video.video_mode().mode);
    if (segment == 0) {
        machine.console().write("Unsupported Video Mode\r\n");
        return;
    }
    // Only the colour buffer snows; the monochrome one is written directly.
    std::function<void()> before_cell = [] {};
    // paint_image gets the wait as a callback; for other segments it stays an empty function, so
    // no wait occurs.
    if (segment == 0xB800) {
        before_cell = [&video] {
            wait_for_retrace(
                [&video] { return video.read_port(bios::colour_status_port).value_or(0xFF); });
        };
    }
    paint_image(image, machine.memory(), segment, before_cell);
    video.touch();
}

}  // namespace editor
