/*
 * Moves the tester's configuration between a DOS file and its lines; splitting, formatting and
 * interpreting them is left to other functions. load_tester_config builds on read_config_lines,
 * and write_config_lines is the way back.
 */
#include "common/config_file.h"

#include <string>

#include "common/file_read.h"
#include "platform/dos/dos_files.h"

namespace cfg {

namespace {
constexpr int block_bytes = 4096;
}  // namespace

// Returns -1 when the file cannot be opened, which sets that case apart from a count of 0. The
// counter lives across the blocks because a line may run from one into the next.
int count_config_lines(dos::DosFiles& files, std::string_view path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return -1;
    ConfigLineCounter counter;
    char block[block_bytes];
    for (;;) {
        const dos::Result<int> got = files.read(opened.value, block, block_bytes);
        if (!got.ok() || got.value <= 0) break;
        counter.feed(std::string_view(block, static_cast<std::size_t>(got.value)));
    }
    files.close(opened.value);
    return counter.count();
}

TesterConfig load_tester_config(dos::DosFiles& files, std::string_view path) {
    ConfigLines lines;
    read_config_lines(files, path, lines);
    return interpret_config_lines(lines);
}

// `lines` is replaced even when an error is returned, with whatever the text read so far splits
// into.
dos::Error read_config_lines(dos::DosFiles& files, std::string_view path, ConfigLines& lines) {
    std::string text;
    const dos::Error error = read_text_head(files, path, config_line_count, text);
    lines = split_config_lines(text);
    return error;
}

dos::Error write_config_lines(dos::DosFiles& files, std::string_view path,
                              const ConfigLines& lines) {
    const std::string text = format_config_lines(lines);
    const dos::Result<dos::Handle> created = files.create(path);
    if (!created.ok()) return created.error;
    const dos::Result<int> wrote =
        files.write(created.value, text.data(), static_cast<int>(text.size()));
    // Closes before looking at the write's result, so the handle is released on each path. A write
    // error is reported ahead of a close error.
    const dos::Error closed = files.close(created.value);
    if (!wrote.ok()) return wrote.error;
    // DOS reports a full disk as a short count with no error, so the count is compared too.
    if (wrote.value != static_cast<int>(text.size())) return dos::Error::WriteFault;
    return closed;
}

}  // namespace cfg
