// Identification of the upload on its drive.

#include <string>

#include "common/file_read.h"
#include "platform/dos/dos_files.h"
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
    // A file that is no archive has its date taken by the content checks' date check, which
    // records it for the description summary; that check comes with those stages.
    if (!cfg::is_archive(job.kind) && !job.convert_others) job.convert_to = ArchiveKind::None;
    build_archiver_commands(job, job.kind, config);
}

}  // namespace tester
