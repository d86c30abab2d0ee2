// The readers of PCBoard's files over the DOS file services.

#include <cstdint>
#include <string>

#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "tester/pcboard_files.h"

namespace tester {

dos::Error read_pcboard_dat_file(dos::DosFiles& files, std::string_view path, PcbDatInfo& dat) {
    // Only the first 165 lines matter: reading stops once they are in.
    std::string text;
    // An error returns before the parse, so `dat` keeps its earlier values.
    const dos::Error error = cfg::read_text_head(files, path, pcboard_dat_lines, text);
    if (error != dos::Error::None) return error;
    parse_pcboard_dat(text, dat);
    return dos::Error::None;
}

dos::Error read_pcboard_sys_bytes(dos::DosFiles& files, std::string_view path, std::string& bytes) {
    bytes.clear();
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return opened.error;
    char block[pcboard_sys_bytes];
    // Only the bytes really read are kept; parse_pcboard_sys fills up a shorter string with 00h.
    bytes.assign(block, static_cast<std::size_t>(
                            cfg::read_bytes(files, opened.value, block, pcboard_sys_bytes)));
    files.close(opened.value);
    return dos::Error::None;
}

dos::Error read_conference_record(dos::DosFiles& files, std::string_view path, int conference,
                                  PcbDatInfo& dat) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return opened.error;
    std::uint8_t size_word[2] = {0, 0};
    const int got_size = cfg::read_bytes(files, opened.value, size_word, 2);
    const std::int64_t record_size = size_word[0] | (size_word[1] << 8);
    if (got_size == 2 && record_size > 0 && conference >= 0) {
        // The records follow the two-byte size word: with a size of 100, conference 0 starts at 2
        // and conference 3 at 302. The product is made in 64 bits; the largest 16-bit conference,
        // 32767, with the largest size, 65535, gives 2147385347, which still fits the signed
        // 32-bit seek.
        const std::int64_t offset = 2 + conference * record_size;
        const dos::Result<std::uint32_t> moved =
            files.seek(opened.value, static_cast<std::int32_t>(offset), dos::SeekOrigin::Begin);
        if (moved.ok() && moved.value == static_cast<std::uint32_t>(offset)) {
            std::string record(static_cast<std::size_t>(record_size), '\0');
            const int size = static_cast<int>(record_size);
            // A record cut off by the end of the file is not parsed, so neither directory is taken
            // from half a record.
            if (cfg::read_bytes(files, opened.value, record.data(), size) == size) {
                parse_conference_record(record, dat);
            }
        }
    }
    // The checks above are nested instead of returning early, so the handle is closed whichever of
    // them fails, and the result is still None.
    files.close(opened.value);
    return dos::Error::None;
}

}  // namespace tester
