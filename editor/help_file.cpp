/*
 * Finds the help file and reads it into one string. Up to three places are tried, and the last
 * candidate is opened even when no search found it, so the failed open is the one place that
 * beeps. The size comes from the directory search and limits the read.
 */
#include <algorithm>
#include <string>

#include "editor/help.h"
#include "platform/bios/speaker.h"
#include "platform/dos/dos_files.h"

namespace editor {

namespace {

// One DOS read moves at most FFFFh bytes.
constexpr std::uint32_t largest_read = 0xFFFF;

// The path up to and including its last "\" ("" when it has none).
std::string directory_part(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    // C:\PCB\A.CFG gives C:\PCB\, so a file name can be appended directly.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool find_file(dos::DosFiles& files, const std::string& path, dos::FindData& found) {
    return files.find_first(path, dos::attr::Normal, found) == dos::Error::None;
}

}  // namespace

std::string load_help(dos::DosFiles& files, bios::Speaker& speaker, std::string_view config_path,
                      std::string_view start_dir, std::string_view program_path) {
    dos::FindData found;
    std::string candidate = directory_part(config_path) + std::string(help_file_name);
    if (!find_file(files, candidate, found)) {
        candidate = std::string(start_dir) + "\\" + std::string(help_file_name);
        if (!find_file(files, candidate, found) &&
            program_path.find('\\') != std::string_view::npos) {
            // This third candidate is not searched for here; the search below does that. Without a
            // backslash in program_path the start directory's candidate stays.
            candidate = directory_part(program_path) + std::string(help_file_name);
        }
    }
    // Searching again fills `found` for the final candidate. A file above 65535 bytes is cut to
    // that size.
    const std::uint32_t size =
        find_file(files, candidate, found) ? std::min(found.size, largest_read) : 0;

    const dos::Result<dos::Handle> handle = files.open(candidate, dos::Access::Read);
    if (!handle.ok()) {
        speaker.beep();
        return {};
    }
    std::string text(size, '\0');
    const dos::Result<int> read = files.read(handle.value, text.data(), int(size));
    files.close(handle.value);
    // Cuts the buffer to the bytes really read; a failed read gives an empty text.
    text.resize(read.ok() ? std::size_t(read.value) : 0);
    return text;
}

}  // namespace editor
