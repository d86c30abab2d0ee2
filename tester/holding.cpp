#include "tester/holding.h"

#include <cstdint>
#include <string>

#include "common/file_read.h"
#include "common/text.h"
#include "platform/dos/dos_files.h"
#include "tester/notice.h"
#include "tester/run_context.h"

namespace tester {

namespace {

constexpr int copy_block_bytes = 4096;

// Copies `from` to `to` keeping its date and time; a partial copy is removed. Returns whether
// the whole file arrived.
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
        if (!got.ok() || got.value <= 0) break;
        const dos::Result<int> put = files.write(target.value, block, got.value);
        if (!put.ok() || put.value != got.value) {
            ok = false;
            break;
        }
    }
    const dos::Result<dos::DosDateTime> stamp = files.get_file_time(source.value);
    if (ok && stamp.ok()) files.set_file_time(target.value, stamp.value);
    files.close(source.value);
    if (files.close(target.value) != dos::error::None) ok = false;
    if (!ok) files.remove(to);
    return ok;
}

std::uint32_t file_size(dos::DosFiles& files, const std::string& path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return 0;
    const dos::Result<std::uint32_t> end = files.seek(opened.value, 0, dos::SeekOrigin::End);
    files.close(opened.value);
    return end.ok() ? end.value : 0;
}

// The same file under two spellings ("C:\HOLD\X" and "c:\hold\.\x"): copying one onto the
// other would truncate the upload.
bool same_file(dos::DosFiles& files, const std::string& a, const std::string& b) {
    const dos::Result<std::string> ca = files.canonical_name(a);
    const dos::Result<std::string> cb = files.canonical_name(b);
    return ca.ok() && cb.ok() && ca.value == cb.value;
}

void add_notice_to_description(dos::DosFiles& files, const std::string& path,
                               std::uint32_t size_bytes, const std::string& notice) {
    dos::Result<dos::Handle> opened = files.open(path, dos::Access::ReadWrite);
    if (opened.error == dos::error::FileNotFound) opened = files.create(path);
    if (!opened.ok()) return;
    std::string text;
    char block[copy_block_bytes];
    for (;;) {
        const int got = cfg::read_bytes(files, opened.value, block, copy_block_bytes);
        text.append(block, static_cast<std::size_t>(got));
        if (got < copy_block_bytes) break;
    }
    // The new text is never shorter than the old one, so writing it over from the start
    // leaves nothing of the old behind.
    const std::string updated = description_with_notice(std::move(text), size_bytes, notice);
    if (files.seek(opened.value, 0, dos::SeekOrigin::Begin).ok()) {
        files.write(opened.value, updated.data(), static_cast<int>(updated.size()));
    }
    files.close(opened.value);
}

}  // namespace

void move_to_holding(RunContext& run, std::string_view directory) {
    dos::DosFiles& files = run.files();
    UploadJob& job = run.job;
    const std::string target_dir = std::string(directory) + "\\";
    const std::string target = target_dir + job.upload_name;
    const bool already_there = cfg::upper_cased(target_dir) == cfg::upper_cased(job.upload_dir);
    if (!cfg::file_exists(files, job.upload_path)) return;

    job.upload_size = file_size(files, job.upload_path);
    // Without a holding directory the copy would land in the root of the current drive.
    const bool move =
        !directory.empty() && !already_there && !same_file(files, job.upload_path, target);
    if (move && copy_file(files, job.upload_path, target)) files.remove(job.upload_path);

    add_notice_to_description(files, job.description_path, job.upload_size, job.notice);
    job.notice.clear();
}

}  // namespace tester
