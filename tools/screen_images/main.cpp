// Writes the editor's stored screen images as a C++ source file: make_screen_images OUTPUT.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/screen_images/images_source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_screen_images OUTPUT.cpp\n");
        return 2;
    }
    const std::string source = screen_images::render_images_source();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_screen_images: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
