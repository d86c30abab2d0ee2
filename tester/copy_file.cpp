/*
 * Copies, reads, measures, removes and compares files through the DOS services, working with
 * handles that each function opens and closes itself. Failures come back as a bool, a size of 0 or
 * a DOS error. The comparisons go from strict to loose: same_file wants two existing files and
 * falls back on same_name when a host path is unavailable.
 */
#include "tester/copy_file.h"

#include "common/file_read.h"
#include "platform/dos/dos_files.h"

namespace tester {

namespace {
constexpr int copy_block_bytes = 4096;
}

// The target is created, and so emptied, before the first read; callers must rule out that both
// paths are one file, for which same_file exists.
bool copy_file(dos::DosFiles& files, const std::string& from, const std::string& to) {
    const dos::Result<dos::Handle> source = files.open(from, dos::Access::Read);
    if (!source.ok()) return false;
    const dos::Result<dos::Handle> target = files.create(to);
    if (!target.ok()) {
        files.close(source.value);
        return false;
    }
    bool ok = true;
    char block[copy_block_bytes];
    for (;;) {
        const dos::Result<int> got = files.read(source.value, block, copy_block_bytes);
        if (!got.ok()) ok = false;
        // A count of zero is the normal end of the file and leaves `ok` true; a read error has
        // already cleared it.
        if (!got.ok() || got.value <= 0) break;
        const dos::Result<int> put = files.write(target.value, block, got.value);
        if (!put.ok() || put.value != got.value) {
            ok = false;
            break;
        }
    }
    const dos::Result<dos::DosDateTime> stamp = files.get_file_time(source.value);
    // The stamp is set after the last write, since a later write could renew the file's time, and
    // while the target is still open.
    if (ok && stamp.ok()) files.set_file_time(target.value, stamp.value);
    files.close(source.value);
    // A failed close makes the copy count as incomplete, so the target is removed below.
    if (files.close(target.value) != dos::Error::None) ok = false;
    if (!ok) files.remove(to);
    return ok;
}

bool read_whole_file(dos::DosFiles& files, std::string_view path, std::string& text) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return false;
    char block[copy_block_bytes];
    for (;;) {
        const dos::Result<int> got = files.read(opened.value, block, copy_block_bytes);
        if (!got.ok() || got.value <= 0) break;
        // Appends, so earlier content of `text` stays in front.
        text.append(block, static_cast<std::size_t>(got.value));
    }
    files.close(opened.value);
    return true;
}

std::uint32_t file_size(dos::DosFiles& files, const std::string& path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return 0;
    // Seeking 0 bytes from the end returns the end position, which is the size.
    const dos::Result<std::uint32_t> end = files.seek(opened.value, 0, dos::SeekOrigin::End);
    files.close(opened.value);
    return end.ok() ? end.value : 0;
}

dos::Error remove_unpacked_file(dos::DosFiles& files, std::string_view path) {
    const dos::Result<std::uint8_t> attributes = files.get_attributes(path);
    if (attributes.ok() && (attributes.value & dos::attr::ReadOnly)) {
        // Clears just the read-only bit and keeps the others. When the attributes cannot be read,
        // the removal is still tried and its error tells the caller why.
        files.set_attributes(path, attributes.value & ~dos::attr::ReadOnly);
    }
    return files.remove(path);
}

bool same_file(dos::DosFiles& files, const std::string& a, const std::string& b) {
    if (!cfg::file_exists(files, a) || !cfg::file_exists(files, b)) return false;
    const dos::Result<std::string> ha = files.host_path(a);
    const dos::Result<std::string> hb = files.host_path(b);
    // A file the host cannot hand out (a link, a FIFO) is judged by its name.
    return ha.ok() && hb.ok() ? ha.value == hb.value : same_name(files, a, b);
}

bool same_name(dos::DosFiles& files, const std::string& a, const std::string& b) {
    const dos::Result<std::string> ca = files.canonical_name(a);
    const dos::Result<std::string> cb = files.canonical_name(b);
    // A name that cannot be made canonical equals nothing, not even itself.
    return ca.ok() && cb.ok() && ca.value == cb.value;
}

}  // namespace tester
