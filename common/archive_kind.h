#pragma once
// The recognised formats of an upload. 1 to 3 are the archives, and the same values name the
// conversion target of the configuration.

namespace cfg {

enum class ArchiveKind { None = 0, Zip = 1, Arj = 2, Lzh = 3, Gif = 4, TeleDisk = 5 };

inline bool is_archive(ArchiveKind kind) {
    return kind == ArchiveKind::Zip || kind == ArchiveKind::Arj || kind == ArchiveKind::Lzh;
}

}  // namespace cfg
