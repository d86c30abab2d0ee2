/*
 * Chooses the image tests by the kind of upload. A single image is date-checked and then tested
 * itself, while an unpacked archive has its listed files tested one by one. A failing file ends
 * the run, so the loop has no result to check.
 */
#include "tester/image_tests.h"

#include "tester/file_ages.h"
#include "tester/file_listing.h"
#include "tester/gif_test.h"
#include "tester/run_context.h"
#include "tester/teledisk_test.h"

namespace tester {

namespace {

bool ends_with(std::string_view name, std::string_view tail) {
    // The size check comes first because the unsigned subtraction would wrap for a shorter name:
    // "GIF" against ".GIF" is 3 >= 4, so false.
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

void test_archive_members(RunContext& run) {
    const bool gif_test = run.config.gif_test;
    const bool teledisk_test = run.config.teledisk_test;
    if (!gif_test && !teledisk_test) return;
    for (const ListedFile& file : list_files(run.files(), "")) {
        const std::string& name = file.name;
        if (gif_test && ends_with(name, ".GIF")) test_gif(run, name);
        if (teledisk_test && name.find(".TD0") != std::string::npos) test_teledisk(run, name);
    }
}

}  // namespace

void test_images(RunContext& run) {
    UploadJob& job = run.job;
    switch (job.kind) {
        case ArchiveKind::Gif:
            // The date is checked even when the GIF test is switched off.
            check_file_date(job, run.config, run.files(), job.upload_path);
            if (run.config.gif_test) test_gif(run, job.upload_path);
            break;
        case ArchiveKind::TeleDisk:
            check_file_date(job, run.config, run.files(), job.upload_path);
            if (run.config.teledisk_test) test_teledisk(run, job.upload_path);
            break;
        case ArchiveKind::Zip:
        case ArchiveKind::Arj:
        case ArchiveKind::Lzh:
            test_archive_members(run);
            break;
        case ArchiveKind::None:
            break;
    }
}

}  // namespace tester
