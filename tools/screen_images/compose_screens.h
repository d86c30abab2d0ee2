#pragma once
// The six screens of the configuration editor as composed canvases: page 1, page 2 and the
// help frame, each for a colour and a monochrome display.

#include "tools/screen_images/canvas.h"

namespace screen_images {

Canvas compose_page(int page, bool mono);
Canvas compose_help_frame(bool mono);

}  // namespace screen_images
