#pragma once
// The editor's six stored screen images: page 1, page 2 and the help frame, each in a colour and
// a monochrome version. The data is made by tools/screen_images (target `screen_images`).

#include "editor/stored_image.h"

namespace editor {

enum class ScreenImage { Page1 = 0, Page2 = 1, HelpFrame = 2 };

// Indexed by 2 * ScreenImage + (1 for monochrome).
extern const StoredImage stored_images[6];

inline StoredImage screen_image(ScreenImage image, bool mono) {
    return stored_images[2 * int(image) + (mono ? 1 : 0)];
}

}  // namespace editor
