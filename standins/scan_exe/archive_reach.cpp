#include "standins/scan_exe/archive_reach.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "standins/scan_exe/file_walk.h"
#include "standins/shared/arj_headers.h"
#include "standins/shared/arj_layout.h"
#include "standins/shared/arj_tool.h"
#include "standins/shared/file_bytes.h"
#include "standins/shared/host_tree.h"
#include "standins/shared/lha_layout.h"
#include "standins/shared/lha_tool.h"
#include "standins/shared/zip_directory.h"
#include "standins/shared/zip_tool.h"

namespace scan_exe {

namespace {

// Archives in archives: clamscan follows 17 levels, clamd at most 64 (SCAN.EXE refuses a daemon
// that follows more), and each reports what lies deeper.
constexpr int deepest_nesting = 64;
// What SCAN.EXE lets clamscan read of one file (its --max-scansize): no more is unpacked to look
// into one, nor more than DOS_UNPACK_LIMIT; past it the file is reported, as clamscan reports it.
constexpr std::uint64_t most_unpacked_bytes = std::uint64_t(2047) << 20;

// The LHA methods clamscan unpacks (ClamAV 1.4.6, measured). It skips a member packed by any
// other (-lh2-, -lh3-, -lhx-, -pm1-, -pm2-, ...); "-lhd-" is a folder and holds no data. It takes
// a file for an LHA archive only when its first header's method is one of these (or -lh2-,
// -lh3-, -lhx-, which it then skips): the rule for every member covers the first.
constexpr std::array<std::string_view, 10> lha_methods_read = {
    "-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lzs-", "-lz4-", "-lz5-", "-pm0-"};
constexpr std::string_view lha_folder = "-lhd-";

// ARJ: clamscan unpacks methods 0 (stored) to 4 and stops at any other. Behind other bytes it
// finds a main header only with a security version of 0, 1 or 2.
constexpr int last_arj_method_read = 4;
constexpr std::size_t arj_security_version_at = 5;  // of the main header's basic header
constexpr std::uint8_t last_arj_security_version_found = 2;
constexpr std::uint8_t arj_garbled = 0x01;
constexpr std::string_view arj_header_id = "\x60\xEA";
// An ARJ header: its id, size, then the basic header's first-header size ... and file type.
constexpr std::size_t arj_file_type_at = 10;
constexpr std::uint8_t arj_main_header = 2;
constexpr std::size_t arj_smallest_basic = 30;
constexpr std::size_t arj_largest_basic = 2600;

constexpr std::uint16_t zip_stored = 0;
constexpr std::uint16_t zip_deflated = 8;
constexpr std::uint16_t zip_encrypted = 0x0001;
constexpr std::string_view zip_end_signature = "PK\x05\x06";
constexpr std::size_t zip_end_reach = 22 + 0xFFFF;  // an end record and the longest comment

constexpr std::size_t chunk_bytes = 1 << 16;

bool lha_method_read(std::string_view method) {
    return std::find(lha_methods_read.begin(), lha_methods_read.end(), method) !=
           lha_methods_read.end();
}

std::uint64_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

// The first place in `bytes` where an ARJ main header may begin: its id, a size a basic header
// can have, and the main header's file type. Whether it reads whole is for the look at the
// member itself.
std::size_t arj_main_header_place(std::string_view bytes) {
    for (std::size_t at = bytes.find(arj_header_id);
         at != std::string_view::npos && bytes.size() - at > arj_file_type_at;
         at = bytes.find(arj_header_id, at + 1)) {
        const std::uint64_t size = little(bytes, at + 2, 2);
        if (size >= arj_smallest_basic && size <= arj_largest_basic &&
            std::uint8_t(bytes[at + 4]) >= arj_smallest_basic &&
            std::uint8_t(bytes[at + arj_file_type_at]) == arj_main_header) {
            return at;
        }
    }
    return std::string_view::npos;
}

// What a member's bytes, streamed, show of an archive that arj, lhasa or unzip would find in it:
// an LHA archive's start in its first 64 KiB, an ARJ main header in its first 16 MiB, a ZIP end
// record in its last 64 KiB. Only such a member is looked at whole.
class Sniffer {
public:
    void feed(std::string_view bytes) {
        if (head_.size() < lha::start_search_bytes) {
            head_.append(bytes.substr(0, lha::start_search_bytes - head_.size()));
        }
        // The places that begin in the last bytes fed before, with what follows them.
        const std::string seam = carry_ + std::string(bytes.substr(0, carry_bytes));
        const std::uint64_t seam_at = seen_ - carry_.size();
        if (!arj_) {
            std::optional<std::uint64_t> found;
            if (const std::size_t at = arj_main_header_place(seam); at < carry_.size()) {
                found = seam_at + at;
            } else if (const std::size_t in_bytes = arj_main_header_place(bytes);
                       in_bytes != std::string_view::npos) {
                found = seen_ + in_bytes;
            }
            arj_ = found && *found < standin::arj_main_header_search_bytes;
        }
        if (const std::size_t at = standin::last_place(bytes, zip_end_signature);
            at != std::string_view::npos) {
            last_end_record_ = seen_ + at;
        } else if (const std::size_t across = standin::last_place(seam, zip_end_signature);
                   across != std::string_view::npos && across < carry_.size()) {
            last_end_record_ = seam_at + across;
        }
        seen_ += bytes.size();
        carry_ =
            bytes.size() >= carry_bytes
                ? std::string(bytes.substr(bytes.size() - carry_bytes))
                : (carry_ + std::string(bytes))
                      .substr(std::max(carry_.size() + bytes.size(), carry_bytes) - carry_bytes);
    }
    bool holds_archive() const {
        return arj_ || lha::archive_start(head_) ||
               (last_end_record_ && seen_ - *last_end_record_ <= zip_end_reach);
    }

private:
    // Enough to see a signature begin in them: an ARJ header to its file type.
    static constexpr std::size_t carry_bytes = arj_file_type_at;
    std::string head_;
    std::string carry_;                             // the last bytes fed
    std::optional<std::uint64_t> last_end_record_;  // where the last end signature begins
    std::uint64_t seen_ = 0;
    bool arj_ = false;
};

using Sink = std::function<bool(std::string_view)>;

// Hands a ZIP member's bytes, unpacked, to `sink` as they come (stored or deflated members
// only); false when its data is damaged or `sink` said to stop.
bool stream_member(int fd, const standin::ZipEntry& entry, const Sink& sink) {
    std::string packed;
    std::uint64_t at = entry.data_at;
    std::uint64_t left = entry.compressed_bytes;
    if (entry.method == zip_stored) {
        while (left > 0) {
            const std::size_t size = std::size_t(std::min<std::uint64_t>(left, chunk_bytes));
            if (!standin::read_at(fd, at, size, packed) || !sink(packed)) return false;
            at += size;
            left -= size;
        }
        return true;
    }
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    const std::unique_ptr<char[]> out(new char[chunk_bytes]);
    int status = Z_OK;
    bool going = true;
    while (going && status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (left == 0) break;  // cut short
            const std::size_t size = std::size_t(std::min<std::uint64_t>(left, chunk_bytes));
            if (!standin::read_at(fd, at, size, packed)) break;
            at += size;
            left -= size;
            stream.next_in = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_in = uInt(size);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.get());
        stream.avail_out = uInt(chunk_bytes);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        going = sink(std::string_view(out.get(), chunk_bytes - stream.avail_out));
    }
    inflateEnd(&stream);
    return going && status == Z_STREAM_END;
}

// A name from an archive, as a message shows it.
std::string shown(const std::string& name) {
    return name.empty() ? "(no name)" : name;
}

class Look {
public:
    explicit Look(const standin::Standin& self)
        : self_(self),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::seconds(self.settings.child_timeout_s)) {}
    ~Look() {
        if (!temp_.empty()) standin::remove_tree(temp_);
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

    // What the scanner would not read of the file at `path`; empty when it reads all of it.
    std::string top_file(const std::string& path) {
        room_ = std::min(most_unpacked_bytes, self_.settings.unpack_limit_bytes);
        return file(path, 0);
    }

private:
    std::string file(const std::string& path, int depth);
    std::string lha_archive(const std::string& path, const lha::Walk& walk, int depth);
    std::string arj_archive(const std::string& path, const standin::ArjArchive& archive,
                            std::string_view head, int depth);
    std::string zip_archive(const std::string& path, int fd,
                            const std::vector<standin::ZipEntry>& entries, int depth);
    std::string member(int fd, const standin::ZipEntry& entry, int depth);
    std::string unpacked(const standin::ArchiveTool& tool, const std::string& path, int depth,
                         const std::string& what);
    std::string files_in(const std::string& folder, int depth);
    std::string fresh_path();

    bool spend(std::uint64_t bytes) {
        if (bytes > room_) {
            room_ = 0;
            return false;
        }
        room_ -= bytes;
        return true;
    }
    bool out_of_time() const { return std::chrono::steady_clock::now() > deadline_; }

    static std::string too_large() {
        return "unpacks to more than SCAN.EXE unpacks to look into (DOS_UNPACK_LIMIT, at most "
               "2047 MB)";
    }
    static std::string too_long() {
        return "takes longer to look into than DOS_CHILD_TIMEOUT allows";
    }

    const standin::Standin& self_;
    const std::chrono::steady_clock::time_point deadline_;
    std::uint64_t room_ = 0;  // what may still be unpacked for the file looked at
    std::string temp_;        // a private folder for what is unpacked, made when first needed
    std::uint64_t names_ = 0;
};

std::string Look::fresh_path() {
    if (temp_.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmpdir != nullptr && *tmpdir == '/' ? tmpdir : "/tmp") + "/scan-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return {};
        temp_ = pattern;
    }
    return temp_ + "/" + std::to_string(++names_);
}

// An LHA archive lhasa finds behind other bytes is read by the scanner only as the data of a
// stored member of an archive it unpacks, beginning there and holding all of it.
bool lha_in_stored_member(const lha::Walk& walk, std::uint64_t start,
                          const std::optional<std::vector<standin::ZipEntry>>& zip,
                          const std::optional<standin::ArjArchive>& arj) {
    if (!walk.problem.empty()) return false;
    const auto holds = [&](std::uint64_t data_at, std::uint64_t bytes) {
        return data_at == start && walk.end <= data_at + bytes;
    };
    if (zip) {
        for (const standin::ZipEntry& entry : *zip) {
            if (entry.method == zip_stored && (entry.flags & zip_encrypted) == 0 &&
                holds(entry.data_at, entry.compressed_bytes)) {
                return true;
            }
        }
    }
    if (arj) {
        for (const standin::ArjEntry& entry : arj->entries) {
            if (entry.method == 0 && (entry.flags & arj_garbled) == 0 &&
                holds(entry.data_at, entry.compressed_bytes)) {
                return true;
            }
        }
    }
    return false;
}

std::string Look::file(const std::string& path, int depth) {
    if (depth > deepest_nesting) return {};
    if (out_of_time()) return too_long();
    const standin::OpenFile opened(path, false);
    struct stat info {};
    // What cannot be read the scanner reports itself.
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const int fd = opened.fd;
    std::string head;
    if (!standin::read_at(fd, 0,
                          std::size_t(std::min<std::uint64_t>(std::uint64_t(info.st_size),
                                                              lha::start_search_bytes)),
                          head)) {
        return {};
    }
    std::string zip_problem;
    const std::optional<std::vector<standin::ZipEntry>> zip =
        standin::read_zip_entries(fd, zip_problem);
    const std::optional<standin::ArjArchive> arj = standin::read_arj_archive(fd);
    // What lhasa takes for the start of an archive is one only when a header reads whole there.
    const std::optional<std::uint64_t> start = lha::archive_start(head);
    if (const lha::Walk walk = start ? lha::walk_members(fd, *start) : lha::Walk();
        !walk.members.empty()) {
        if (*start == 0) {
            if (std::string why = lha_archive(path, walk, depth); !why.empty()) return why;
        } else if (!lha_in_stored_member(walk, *start, zip, arj)) {
            return "an LHA archive at byte " + std::to_string(*start) +
                   ", behind other bytes (a self-extractor's program), which the scanner does "
                   "not look into";
        }
    }
    if (arj) {
        if (std::string why = arj_archive(path, *arj, head, depth); !why.empty()) return why;
    }
    if (zip) return zip_archive(path, fd, *zip, depth);
    return {};
}

std::string Look::lha_archive(const std::string& path, const lha::Walk& walk, int depth) {
    // An archive cut short at a member's end cannot be told from one without its end mark: both
    // are damaged.
    if (!walk.problem.empty()) {
        return "an LHA archive the scanner reads only in part: " + walk.problem;
    }
    for (const lha::MemberHeader& member : walk.members) {
        if (member.method == lha_folder) {
            if (member.packed_bytes == 0) continue;
            return "an LHA archive whose folder entry " + shown(member.name) +
                   " holds data, which the scanner does not read";
        }
        if (!lha_method_read(member.method)) {
            return "an LHA archive whose member " + shown(member.name) + " is packed by " +
                   member.method + ", which the scanner does not unpack";
        }
    }
    return unpacked(standin::LhaTool(), path, depth, "an LHA archive");
}

std::string Look::arj_archive(const std::string& path, const standin::ArjArchive& archive,
                              std::string_view head, int depth) {
    const std::string at = " at byte " + std::to_string(archive.main_at);
    if (archive.main_at > 0 && head.starts_with(arj_header_id)) {
        return "an ARJ archive" + at +
               ", behind a damaged ARJ header at the start, where the scanner stops reading";
    }
    if (archive.main_at > 0 &&
        std::uint8_t(archive.main[arj_security_version_at]) > last_arj_security_version_found) {
        return "an ARJ archive" + at + " whose main header the scanner does not find";
    }
    if (!archive.problem.empty()) {
        return "an ARJ archive the scanner reads only in part: " + archive.problem;
    }
    for (const standin::ArjEntry& entry : archive.entries) {
        if (entry.method > last_arj_method_read) {
            return "an ARJ archive whose member " + shown(entry.name) + " is packed by method " +
                   std::to_string(entry.method) + ", where the scanner stops reading";
        }
    }
    if (std::string behind; !arj::nothing_behind_end(path, behind)) {
        return "an ARJ archive that " + behind;
    }
    return unpacked(standin::ArjTool(), path, depth, "an ARJ archive");
}

std::string Look::zip_archive(const std::string& path, int fd,
                              const std::vector<standin::ZipEntry>& entries, int depth) {
    std::vector<const standin::ZipEntry*> files;
    bool streamable = true;
    for (const standin::ZipEntry& entry : entries) {
        // The scanner reports an encrypted member itself.
        if (entry.name.ends_with('/') || (entry.flags & zip_encrypted) != 0) continue;
        streamable &= entry.method == zip_stored || entry.method == zip_deflated;
        files.push_back(&entry);
    }
    // A method of another kind: the archive as unzip unpacks it.
    if (!streamable) return unpacked(standin::ZipTool(), path, depth, "a ZIP archive");
    for (const standin::ZipEntry* entry : files) {
        if (std::string why = member(fd, *entry, depth); !why.empty()) {
            return shown(entry->name) + ": " + why;
        }
    }
    return {};
}

std::string Look::member(int fd, const standin::ZipEntry& entry, int depth) {
    if (out_of_time()) return too_long();
    Sniffer sniffer;
    bool over = false;
    // Damaged data is unpacked by no one.
    if (!stream_member(fd, entry, [&](std::string_view bytes) {
            over = !spend(bytes.size());
            if (!over) sniffer.feed(bytes);
            return !over;
        })) {
        return over ? too_large() : std::string();
    }
    if (!sniffer.holds_archive()) return {};
    const std::string spilled = fresh_path();
    if (spilled.empty()) return "no private folder can be made to look into it";
    const int out = ::open(spilled.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return "no private file can be made to look into it";
    bool written = stream_member(fd, entry, [&](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(out, bytes.data(), bytes.size());
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    });
    written &= ::close(out) == 0;
    const std::string why =
        written ? file(spilled, depth + 1) : "no private file can be written to look into it";
    ::unlink(spilled.c_str());
    return why;
}

std::string Look::unpacked(const standin::ArchiveTool& tool, const std::string& path, int depth,
                           const std::string& what) {
    if (out_of_time()) return too_long();
    const std::string folder = fresh_path();
    if (folder.empty() || ::mkdir(folder.c_str(), 0700) != 0) {
        return what + " that no private folder can be made to look into";
    }
    const standin::Unpacking done = standin::unpack_archive(self_, tool, path, folder, room_, true);
    std::string why;
    if (done.over_limit || !spend(standin::tree_bytes(folder))) {
        why = too_large();
    } else if (!done.problem.empty()) {
        why = what + " that " + tool.traits.program + " does not unpack whole (" + done.problem +
              "), nor does the scanner read all of it";
    } else {
        why = files_in(folder, depth);
    }
    standin::remove_tree(folder);
    return why;
}

std::string Look::files_in(const std::string& folder, int depth) {
    FileWalk walk({folder}, false);
    if (walk.tree == nullptr) return "what it holds cannot be looked at";
    while (const FTSENT* entry = ::fts_read(walk.tree)) {
        if (entry->fts_info != FTS_F) continue;
        const std::string path(entry->fts_path, entry->fts_pathlen);
        if (std::string why = file(path, depth + 1); !why.empty()) {
            return path.substr(std::min(path.size(), folder.size() + 1)) + ": " + why;
        }
    }
    return {};
}

}  // namespace

std::vector<Unread> find_unread_archives(const standin::Standin& self,
                                         const std::vector<std::string>& targets) {
    std::vector<Unread> found;
    Look look(self);
    FileWalk walk(targets, false);
    if (walk.tree == nullptr) return found;
    while (const FTSENT* entry = ::fts_read(walk.tree)) {
        if (entry->fts_info != FTS_F) continue;
        const std::string path(entry->fts_path, entry->fts_pathlen);
        if (std::string why = look.top_file(path); !why.empty()) {
            found.push_back({path, std::move(why)});
        }
    }
    return found;
}

}  // namespace scan_exe
