#include "standins/shared/zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "standins/shared/file_bytes.h"

namespace standin {

namespace {

constexpr std::size_t end_record_size = 22;
constexpr std::size_t longest_comment = 0xFFFF;
constexpr std::size_t directory_header_size = 46;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::uint16_t zip64_extra_id = 0x0001;
constexpr std::uint16_t has_data_descriptor = 0x0008;
constexpr std::string_view end_signature = "PK\x05\x06";
constexpr std::string_view directory_signature = "PK\x01\x02";
constexpr std::string_view local_signature = "PK\x03\x04";
constexpr std::string_view descriptor_signature = "PK\x07\x08";
constexpr std::string_view zip64_end_signature = "PK\x06\x06";
constexpr std::string_view zip64_locator_signature = "PK\x06\x07";

std::uint64_t le(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint64_t compressed_bytes = 0;
    std::uint64_t original_bytes = 0;
    std::uint64_t offset = 0;  // of its local header, not counting the bytes in front
    bool zip64 = false;        // its sizes or offset came from a ZIP64 extra field
};

struct Directory {
    std::uint64_t file_bytes = 0;
    std::uint64_t base = 0;  // bytes in front of the archive that its offsets do not count
    std::uint64_t at = 0;    // where the central directory begins
    std::uint64_t bytes = 0;
    std::uint64_t end_at = 0;  // the end record
    // What lies between a ZIP64 end record and its locator (nothing, as zip writes them).
    std::uint64_t zip64_spare_at = 0;
    std::uint64_t zip64_spare_bytes = 0;
    // The end record's comment reaches exactly to the end of the file and no other end
    // signature stands where an end record could (in the comment, say).
    bool exact = false;
    bool zip64 = false;  // a ZIP64 end record, or ZIP64 fields in an entry
    std::vector<Entry> entries;
};

// The values of the ZIP64 extra field that stand in for `fields` marked 0xFFFF... in order.
bool take_zip64_fields(std::string_view extra, std::initializer_list<std::uint64_t*> fields,
                       std::initializer_list<bool> marked) {
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::uint64_t id = le(extra, at, 2);
        const std::size_t size = le(extra, at + 2, 2);
        if (extra.size() - at - 4 < size) return false;
        if (id == zip64_extra_id) {
            std::size_t field = at + 4;
            auto is_marked = marked.begin();
            for (std::uint64_t* value : fields) {
                if (*is_marked++) {
                    if (field + 8 > at + 4 + size) return false;
                    *value = le(extra, field, 8);
                    field += 8;
                }
            }
            return true;
        }
        at += 4 + size;
    }
    return false;
}

bool has_zip64_field(std::string_view extra) {
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        if (le(extra, at, 2) == zip64_extra_id) return true;
        at += 4 + le(extra, at + 2, 2);
    }
    return false;
}

// The directory unzip reads: behind the last end signature in reach of the end of the file, the
// central directory just before that record (or before the ZIP64 end record), its offsets
// counted from where that places the archive's start.
bool read_directory(int fd, Directory& out, std::string& problem) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a plain file";
        return false;
    }
    const std::uint64_t size = std::uint64_t(info.st_size);
    out.file_bytes = size;
    problem = "no central directory can be found";
    if (size < end_record_size) return false;
    const std::size_t tail_size =
        std::size_t(std::min<std::uint64_t>(size, end_record_size + longest_comment));
    std::string tail;
    if (!read_at(fd, size - tail_size, tail_size, tail)) return false;
    const std::size_t at = last_place(tail, end_signature, tail_size - end_record_size);
    if (at == std::string::npos) return false;
    const std::string_view end = std::string_view(tail).substr(at);
    out.end_at = size - tail_size + at;
    out.exact = tail.find(end_signature) == at && end.size() == end_record_size + le(end, 20, 2);
    std::uint64_t disk = le(end, 4, 2);
    std::uint64_t directory_disk = le(end, 6, 2);
    std::uint64_t entries_here = le(end, 8, 2);
    std::uint64_t entries = le(end, 10, 2);
    std::uint64_t directory_size = le(end, 12, 4);
    std::uint64_t directory_offset = le(end, 16, 4);
    out.zip64 = entries == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF;

    // A ZIP64 end record stands before its locator, just before this one.
    std::uint64_t records_at = out.end_at;
    std::string locator;
    if (out.end_at >= zip64_locator_size &&
        read_at(fd, out.end_at - zip64_locator_size, zip64_locator_size, locator) &&
        locator.compare(0, 4, zip64_locator_signature) == 0) {
        out.zip64 = true;
        const std::uint64_t record_at = le(locator, 8, 8);
        const std::uint64_t locator_at = out.end_at - zip64_locator_size;
        std::string record;
        problem = "the ZIP64 end record is not where its locator says";
        if (le(locator, 16, 4) != 1 || record_at > locator_at ||
            locator_at - record_at < zip64_end_size ||
            !read_at(fd, record_at, zip64_end_size, record) ||
            record.compare(0, 4, zip64_end_signature) != 0) {
            return false;
        }
        const std::uint64_t record_end = record_at + 12 + le(record, 4, 8);
        if (record_end < record_at + zip64_end_size || record_end > locator_at) return false;
        out.zip64_spare_at = record_end;
        out.zip64_spare_bytes = locator_at - record_end;
        disk = le(record, 16, 4);
        directory_disk = le(record, 20, 4);
        entries_here = le(record, 24, 8);
        entries = le(record, 32, 8);
        directory_size = le(record, 40, 8);
        directory_offset = le(record, 48, 8);
        records_at = record_at;
    }
    if (disk != 0 || directory_disk != 0 || entries_here != entries) {
        problem = "spans several disks";
        return false;
    }
    problem = "the central directory is not where the end record says";
    if (records_at < directory_size || records_at - directory_size < directory_offset) {
        return false;
    }
    out.at = records_at - directory_size;
    out.bytes = directory_size;
    out.base = out.at - directory_offset;
    if (entries > directory_size / directory_header_size) return false;

    std::string directory;
    if (!read_at(fd, out.at, std::size_t(directory_size), directory)) return false;
    out.entries.reserve(std::size_t(entries));
    std::size_t offset = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        problem = "the central directory is damaged";
        if (directory.size() - offset < directory_header_size ||
            std::string_view(directory).substr(offset, 4) != directory_signature) {
            return false;
        }
        const std::string_view header = std::string_view(directory).substr(offset);
        const std::size_t name_size = le(header, 28, 2);
        const std::size_t extra_size = le(header, 30, 2);
        const std::size_t whole =
            directory_header_size + name_size + extra_size + le(header, 32, 2);
        if (header.size() < whole) return false;
        Entry entry;
        entry.name = std::string(header.substr(directory_header_size, name_size));
        entry.flags = std::uint16_t(le(header, 8, 2));
        entry.method = std::uint16_t(le(header, 10, 2));
        entry.compressed_bytes = le(header, 20, 4);
        std::uint64_t& uncompressed = entry.original_bytes;
        uncompressed = le(header, 24, 4);
        entry.offset = le(header, 42, 4);
        std::uint64_t start_disk = le(header, 34, 2);
        const bool marked[] = {uncompressed == 0xFFFFFFFF, entry.compressed_bytes == 0xFFFFFFFF,
                               entry.offset == 0xFFFFFFFF, start_disk == 0xFFFF};
        if (marked[0] || marked[1] || marked[2] || marked[3]) {
            entry.zip64 = out.zip64 = true;
            if (!take_zip64_fields(
                    header.substr(directory_header_size + name_size, extra_size),
                    {&uncompressed, &entry.compressed_bytes, &entry.offset, &start_disk},
                    {marked[0], marked[1], marked[2], marked[3]})) {
                return false;
            }
        }
        if (start_disk != 0) {
            problem = "spans several disks";
            return false;
        }
        out.entries.push_back(std::move(entry));
        offset += whole;
    }
    if (offset != directory.size()) return false;
    return true;
}

// Reads of the local headers, which lie in the order of their entries through the archive: a
// window of the archive is read at once and serves every header that lies in it, so that an
// archive of many small members costs a read per window, not two per member.
class HeaderReader {
public:
    explicit HeaderReader(int fd) : fd_(fd) {}

    // Reads `size` bytes at `offset` into `out`; false unless all of them came.
    bool read(std::uint64_t offset, std::size_t size, std::string& out) {
        if (offset < at_ || offset - at_ > window_.size() ||
            window_.size() - (offset - at_) < size) {
            fill(offset, std::max(size, window_bytes));
            if (window_.size() < size) return false;
        }
        out.assign(window_, std::size_t(offset - at_), size);
        return true;
    }

private:
    // The window: up to `size` bytes at `offset`, fewer at the end of the archive.
    void fill(std::uint64_t offset, std::size_t size) {
        at_ = offset;
        window_.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(fd_, window_.data() + done, size - done, off_t(offset + done));
            if (n <= 0) break;
            done += std::size_t(n);
        }
        window_.resize(done);
    }

    static constexpr std::size_t window_bytes = 8192;
    int fd_ = -1;
    std::uint64_t at_ = 0;
    std::string window_;
};

struct Span {
    std::uint64_t from = 0;
    std::uint64_t data_at = 0;
    std::uint64_t to = 0;
    const Entry* entry = nullptr;
};

// Where the entry's local header, data and data descriptor lie; false with `problem` filled
// when its local header is not where the directory says or bears another name.
bool entry_span(HeaderReader& reader, const Directory& directory, const Entry& entry, Span& span,
                std::string& problem) {
    span.entry = &entry;
    const std::uint64_t room = directory.at - directory.base;
    std::string header;
    if (entry.offset > room || room - entry.offset < local_header_size ||
        !reader.read(directory.base + entry.offset, local_header_size, header) ||
        header.compare(0, 4, local_signature) != 0) {
        problem = "the central directory names " + entry.name +
                  ", but no local header stands where it says";
        return false;
    }
    span.from = directory.base + entry.offset;
    const std::size_t name_size = le(header, 26, 2);
    const std::size_t extra_size = le(header, 28, 2);
    std::string named;
    if (!reader.read(span.from + local_header_size, name_size + extra_size, named) ||
        span.from + local_header_size + name_size + extra_size > directory.at) {
        problem = entry.name + " runs into the central directory";
        return false;
    }
    if (std::string_view(named).substr(0, name_size) != entry.name) {
        problem = "the local header of " + entry.name + " names " + named.substr(0, name_size);
        return false;
    }
    const std::uint64_t data_at = span.from + local_header_size + name_size + extra_size;
    if (entry.compressed_bytes > directory.at - data_at) {
        problem = entry.name + " runs into the central directory";
        return false;
    }
    span.data_at = data_at;
    span.to = data_at + entry.compressed_bytes;
    if ((le(header, 6, 2) | entry.flags) & has_data_descriptor) {
        // CRC and both sizes, 8 bytes each in an entry of ZIP64 form, after an optional
        // signature.
        const bool wide = entry.zip64 || has_zip64_field(std::string_view(named).substr(name_size));
        std::string signature;
        const bool signed_descriptor =
            reader.read(span.to, 4, signature) && signature == descriptor_signature;
        const std::uint64_t descriptor = (signed_descriptor ? 4 : 0) + 4 + (wide ? 16 : 8);
        if (descriptor > directory.at - span.to) {
            problem = entry.name + " runs into the central directory";
            return false;
        }
        span.to += descriptor;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> read_zip_names(const std::string& path) {
    const OpenFile file(path, false);
    if (file.fd < 0) return std::nullopt;
    Directory directory;
    std::string problem;
    if (!read_directory(file.fd, directory, problem) || !directory.exact || directory.zip64) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    names.reserve(directory.entries.size());
    for (Entry& entry : directory.entries) {
        // unzip reads a name up to a NUL and translates bytes outside printable ASCII by the
        // system that made the archive: names like those are left to unzip's own listing.
        // An empty name unzip takes from the local header instead.
        if (entry.name.empty() || !std::all_of(entry.name.begin(), entry.name.end(),
                                               [](char c) { return c >= 0x20 && c < 0x7F; })) {
            return std::nullopt;
        }
        names.push_back(std::move(entry.name));
    }
    return names;
}

std::optional<std::vector<ZipEntry>> read_zip_entries(int fd, std::string& problem) {
    Directory directory;
    if (!read_directory(fd, directory, problem)) return std::nullopt;
    std::vector<ZipEntry> entries;
    entries.reserve(directory.entries.size());
    HeaderReader reader(fd);
    for (const Entry& entry : directory.entries) {
        Span span;
        if (!entry_span(reader, directory, entry, span, problem)) return std::nullopt;
        entries.push_back({entry.name, entry.flags, entry.method, span.data_at,
                           entry.compressed_bytes, entry.original_bytes});
    }
    return entries;
}

bool zip_layout_sound(const std::string& path, std::string& problem) {
    // Through a link too: the stand-ins hand unzip some archives under a link of their own.
    const OpenFile file(path);
    if (file.fd < 0) {
        problem = "cannot be read";
        return false;
    }
    Directory directory;
    if (!read_directory(file.fd, directory, problem)) return false;
    std::vector<Span> spans(directory.entries.size());
    HeaderReader reader(file.fd);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (!entry_span(reader, directory, directory.entries[i], spans[i], problem)) return false;
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    // Every byte before the central directory belongs to one entry, but for a program in front
    // and what lies between; none of that may hold a local header.
    struct Gap {
        std::uint64_t from, to;
    };
    std::vector<Gap> gaps;
    std::uint64_t covered = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i > 0 && spans[i].from < spans[i - 1].to) {
            problem = spans[i - 1].entry->name + " and " + spans[i].entry->name +
                      " share bytes (entries overlap)";
            return false;
        }
        gaps.push_back({covered, spans[i].from});
        covered = spans[i].to;
    }
    gaps.push_back({covered, directory.at});
    gaps.push_back(
        {directory.zip64_spare_at, directory.zip64_spare_at + directory.zip64_spare_bytes});
    // The archive comment and whatever follows the end record.
    gaps.push_back(
        {std::min(directory.end_at + end_record_size, directory.file_bytes), directory.file_bytes});
    for (const Gap& gap : gaps) {
        if (gap.to <= gap.from) continue;
        if (const std::optional<std::uint64_t> found =
                find_bytes(file.fd, gap.from, gap.to, local_signature)) {
            problem = "holds a local header at byte " + std::to_string(*found) +
                      " that its central directory does not name";
            return false;
        }
    }
    return true;
}

}  // namespace standin
