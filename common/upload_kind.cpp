/*
 * Tells an upload's kind by searching a blank-padded, upper-cased copy of its first bytes for
 * known marks.
 */
#include "common/upload_kind.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_text.h"

namespace cfg {

namespace {

bool contains(std::string_view buffer, std::string_view text) {
    return buffer.find(text) != std::string_view::npos;
}

}  // namespace

ArchiveKind identify_header(std::string_view header) {
    // The full-size buffer keeps the fixed indexes below valid even for an empty header.
    std::string buffer(header_bytes, ' ');
    const std::size_t used = std::min<std::size_t>(header.size(), header_bytes);
    buffer.replace(0, used, header.substr(0, used));
    buffer = dos::upper_dos(buffer);
    const std::string_view b(buffer);

    // The order matters: a header starting with "PK" is Zip even if "LHARC" follows in it.
    if (b.starts_with("PK") || contains(b, "PKWARE")) return ArchiveKind::Zip;
    if (static_cast<unsigned char>(b[1]) == 0xEA || contains(b, "RJSX")) return ArchiveKind::Arj;
    if (b.substr(3, 2) == "LH" || contains(b, "LHA'S") || contains(b, "LHARC")) {
        return ArchiveKind::Lzh;
    }
    if (b.starts_with("TD") && b[2] == '\0') return ArchiveKind::TeleDisk;
    if (b.starts_with("GIF8")) return ArchiveKind::Gif;
    return ArchiveKind::None;
}

}  // namespace cfg
