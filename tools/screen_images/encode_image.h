#pragma once
// Encodes a composed screen into the stored-image run-length form (editor/stored_image.h).

#include <cstdint>
#include <vector>

#include "tools/screen_images/canvas.h"

namespace screen_images {

// The header and the code stream. Each row is written from column 1 to its last drawn cell and
// the stream ends after the last drawn cell of the screen; a cell left undrawn before the last
// drawn cell of its row cannot be skipped by the format, so the result is empty then.
std::vector<std::uint8_t> encode_image(const Canvas& canvas);

}  // namespace screen_images
