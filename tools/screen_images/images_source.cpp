/*
 * Builds the C++ source text that holds the encoded screens. One list of names and canvases drives
 * both the byte arrays and the table that refers to them, so names and order agree between the
 * two. The text is returned whole; writing it out is left to the caller.
 */
#include "tools/screen_images/images_source.h"

#include <cstdio>
#include <vector>

#include "tools/screen_images/compose_screens.h"
#include "tools/screen_images/encode_image.h"

namespace screen_images {

namespace {

struct Entry {
    const char* name;
    Canvas canvas;
};

constexpr int bytes_per_line = 16;

std::string byte_array(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::string out = "const std::uint8_t " + std::string(name) + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Starts a new line before bytes 0, 16, 32 and so on; its three spaces and the one leading
        // each byte make a four-space indent.
        out += i % bytes_per_line == 0 ? "\n   " : "";
        // " 0xFF," takes six characters and the terminator, so eight are enough.
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        out += hex;
    }
    return out + "\n};\n\n";
}

}  // namespace

std::string render_images_source() {
    // In the order of stored_images: 2 * ScreenImage + mono.
    const std::vector<Entry> entries = {
        {"page1_colour", compose_page(1, false)},
        {"page1_mono", compose_page(1, true)},
        {"page2_colour", compose_page(2, false)},
        {"page2_mono", compose_page(2, true)},
        {"help_frame_colour", compose_help_frame(false)},
        {"help_frame_mono", compose_help_frame(true)},
    };

    std::string out =
        "// Made by tools/screen_images: cmake --build build --target screen_images\n"
        "// clang-format off\n"
        "#include \"editor/screen_images.h\"\n\n"
        "#include <cstdint>\n\n"
        "namespace editor {\n\n"
        "namespace {\n\n";
    for (const Entry& e : entries) out += byte_array(e.name, encode_image(e.canvas));
    // The 6 is fixed text and must be changed along with the number of entries. Position decides
    // which screen is found: page2_mono is at 2 * 1 + 1 = 3.
    out += "}  // namespace\n\nconst StoredImage stored_images[6] = {\n";
    for (const Entry& e : entries) out += "    StoredImage(" + std::string(e.name) + "),\n";
    out += "};\n\n}  // namespace editor\n// clang-format on\n";
    return out;
}

}  // namespace screen_images
