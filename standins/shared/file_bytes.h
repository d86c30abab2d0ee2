#pragma once
// Reading an archive's bytes where they lie, for the checks that walk an archive's layout
// themselves: whole ranges at an offset, and a search for a signature over a range of any size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Reads `size` bytes at `offset` into `out`; false unless all of them came.
bool read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out);

// The first offset in [from, to) where `needle` begins and `accept(offset)` holds (every
// occurrence when no test is given). A range that cannot be read counts as found at its start.
std::optional<std::uint64_t> find_bytes(int fd, std::uint64_t from, std::uint64_t to,
                                        std::string_view needle,
                                        bool (*accept)(int fd, std::uint64_t at) = nullptr);

// The last place at or before `last` where `needle` begins in `bytes` (rfind, which compares at
// every byte, is slow over the end of every file a scan looks at).
std::size_t last_place(std::string_view bytes, std::string_view needle,
                       std::size_t last = std::string_view::npos);

// A file descriptor closed when it goes.
struct OpenFile {
    int fd = -1;
    // `follow_links` false: a symbolic link is not opened.
    explicit OpenFile(const std::string& path, bool follow_links = true);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

}  // namespace standin
