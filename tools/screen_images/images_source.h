#pragma once
// The text of editor/screen_images_data.cpp: the six composed screens, encoded.

#include <string>

namespace screen_images {

std::string render_images_source();

}  // namespace screen_images
