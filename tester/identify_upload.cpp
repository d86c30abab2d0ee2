// Identification of the upload on its drive.

#include <string>

#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "tester/file_ages.h"
#include "tester/identify.h"

namespace tester {

std::string read_header(dos::DosFiles& files, std::string_view path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return std::string();
    char block[header_bytes];
    const int got = cfg::read_bytes(files, opened.value, block, header_bytes);
    files.close(opened.value);
    return std::string(block, static_cast<std::size_t>(got));
}

void identify_upload(UploadJob& job, const cfg::TesterConfig& config, dos::DosFiles& files) {
    job.kind = identify_header(read_header(files, job.upload_path));
    if (job.kind == ArchiveKind::Gif) job.convert_others = false;
    // The date of a file that is no archive is recorded for the description summary.
    if (job.kind == ArchiveKind::None) check_file_date(job, config, files, job.upload_path);
    if (!cfg::is_archive(job.kind) && !job.convert_others) job.convert_to = ArchiveKind::None;
    build_archiver_commands(job, job.kind, config);
}

}  // namespace tester
