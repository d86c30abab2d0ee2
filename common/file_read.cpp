/*
 * Reads through the DOS file services, treating errors after an open as the end of the data. The
 * two loops stop alike on a failed read or a count of zero, so a caller sees only how much
 * arrived, not why it ended.
 */
#include "common/file_read.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace cfg {

namespace {
constexpr int block_bytes = 4096;
}

bool file_exists(dos::DosFiles& files, std::string_view path) {
    if (path.empty()) return false;
    const dos::Result<std::uint8_t> attributes = files.get_attributes(path);
    // A failed attribute query counts as "no file", whatever its error.
    return attributes.ok() && !(attributes.value & dos::attr::Directory);
}

int read_bytes(dos::DosFiles& files, dos::Handle handle, void* buffer, int count) {
    char* const out = static_cast<char*>(buffer);
    int done = 0;
    while (done < count) {
        const dos::Result<int> got = files.read(handle, out + done, count - done);
        if (!got.ok() || got.value <= 0) break;
        done += got.value;
    }
    return done;
}

dos::Error read_text_head(dos::DosFiles& files, std::string_view path, int line_ends,
                          std::string& text, std::string_view end_bytes, std::size_t max_bytes) {
    text.clear();
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return opened.error;
    char block[block_bytes];
    int seen = 0;
    // The limits are tested between blocks only, so the text usually runs on past the last line
    // end asked for; a caller must split it itself.
    while (seen < line_ends && text.size() < max_bytes) {
        const dos::Result<int> got = files.read(opened.value, block, block_bytes);
        if (!got.ok() || got.value <= 0) break;
        const std::string_view part(block, static_cast<std::size_t>(got.value));
        text.append(part);
        seen += static_cast<int>(std::count_if(part.begin(), part.end(), [end_bytes](char c) {
            return end_bytes.find(c) != std::string_view::npos;
        }));
    }
    files.close(opened.value);
    // With a limit of 5000, two full blocks give 8192 bytes, cut here to 5000.
    if (text.size() > max_bytes) text.resize(max_bytes);
    return dos::Error::None;
}

}  // namespace cfg
