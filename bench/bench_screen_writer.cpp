// The local screen writer against libvterm on the same large ANSI text: the status frame and
// the status lines, drawn over and over with colour changes and cursor moves, on 80 x 25.

#include <benchmark/benchmark.h>

extern "C" {
#include <vterm.h>
}

#include <string>
#include <vector>

#include "tester/screen/screen_writer.h"
#include "tester/screen/status_frame.h"
#include "tester/screen/text_cells.h"

namespace {

std::string centred(const std::string& text, int width) {
    const int c = (width - int(text.size())) / 2;
    if (c <= 1) return text;
    return std::string(std::size_t(c), ' ') + text + std::string(std::size_t(c + 2), ' ');
}

// About a megabyte of what a run sends: frames, the file name, Function and Last Status
// updates in the normal and the alert colour, footer rows, saved and restored positions.
std::string status_text() {
    const std::vector<std::string> functions = {"Testing Archive Integrity", "Scanning for Viruses",
                                                "Checking File Ages", "Converting to ZIP",
                                                "Adding Advertisement"};
    const std::vector<std::string> statuses = {
        "Archive Integrity Check Successful", "No Viruses Found", "All Files Are Recent",
        "Conversion Done", "Upload Passed All Tests - Thank You!"};
    std::string text;
    while (text.size() < 1000000) {
        text += "\f";
        for (const std::string& line : screen::frame_lines(true)) text += line + "\r\n";
        text += "\x1b[18H\x1b[0;1;33;44m  Footer line with colours  \x1b[0;36m and more\r\n";
        text += "\x1b[0;32mSecond footer line\x1b[K\r\n\x1b[18H";
        text += "\x1b[0;30;47m\x1b[8;12HFILE.ZIP";
        for (std::size_t i = 0; i < functions.size(); ++i) {
            const char* colour = i % 2 ? "\x1b[0;31;47m" : "\x1b[0;30;47m";
            text += std::string(colour) + "\x1b[8;34H" + centred(functions[i], 39);
            text += std::string(colour) + "\x1b[14;9H" + centred(statuses[i], 63);
            text += "\x1b[s\x1b[20;1H\x1b[0m" + std::to_string(i) + " of 5 done\x1b[u";
        }
    }
    return text;
}

const std::string& shared_text() {
    static const std::string text = status_text();
    return text;
}

void BM_ScreenWriter_StatusText(benchmark::State& state) {
    const std::string& text = shared_text();
    screen::BufferCells cells;
    screen::ScreenWriter writer(cells);
    for (auto _ : state) {
        writer.write(text);
        benchmark::DoNotOptimize(cells.cells());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ScreenWriter_StatusText);

void BM_Vterm_StatusText(benchmark::State& state) {
    const std::string& text = shared_text();
    VTerm* vt = vterm_new(screen::text_rows, screen::text_columns);
    vterm_set_utf8(vt, 0);
    VTermScreen* vts = vterm_obtain_screen(vt);
    vterm_screen_reset(vts, 1);
    for (auto _ : state) {
        vterm_input_write(vt, text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    vterm_free(vt);
}
BENCHMARK(BM_Vterm_StatusText);

}  // namespace

BENCHMARK_MAIN();
