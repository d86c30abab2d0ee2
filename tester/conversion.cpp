#include "tester/conversion.h"

#include "common/archive_kind.h"
#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "tester/copy_file.h"
#include "tester/file_listing.h"
#include "tester/identify.h"
#include "tester/path_part.h"
#include "tester/prohibited_files.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

constexpr int conversion_pause_ticks = 18;
constexpr std::uint16_t seconds_bits = 0x1F;

// The directory part of a path, up to its last backslash or drive colon.
std::string directory_part(const std::string& path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

dos::Result<dos::DosDateTime> file_stamp(dos::DosFiles& files, const std::string& path) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return {{}, opened.error};
    const dos::Result<dos::DosDateTime> stamp = files.get_file_time(opened.value);
    files.close(opened.value);
    return stamp;
}

void set_file_stamp(dos::DosFiles& files, const std::string& path, dos::DosDateTime stamp) {
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (!opened.ok()) return;
    files.set_file_time(opened.value, stamp);
    files.close(opened.value);
}

// Into the conference upload directory (a full path only), unless the description's "/"
// keeps the upload out of it. The archive moves only once its copy is whole.
void move_to_conference_directory(RunContext& run, const std::string& new_name) {
    std::string directory = run.pcb_dat.conference_upload_dir;
    if (directory.size() < 2 || directory[1] != ':' || run.job.slash_description) return;
    if (directory.back() != '\\') directory += '\\';
    dos::DosFiles& files = run.files();
    const std::string target = directory + new_name;
    // A file of that name there (another upload) is not overwritten.
    if (same_file(files, run.job.upload_path, target) || cfg::file_exists(files, target)) return;
    const std::string placed = place_copy(run, run.job.upload_path, target);
    if (placed.empty()) return;
    files.remove(run.job.upload_path);
    close_work_folder(run, placed);
    run.job.upload_path = target;
}

}  // namespace

ConvertedNames converted_names(std::string_view upload_path, std::string_view format) {
    const std::size_t dot = upload_path.find('.');
    const std::string_view base =
        dot != std::string_view::npos && dot >= 1 ? upload_path.substr(0, dot) : upload_path;
    const std::string extension = "." + std::string(format);
    return {std::string(base) + extension, name_after_last_backslash(base) + extension};
}

void convert_upload(RunContext& run) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();
    const std::string old_path = job.upload_path;
    const std::string old_name = job.upload_name;
    const ArchiveKind old_kind = job.kind;
    const ArchiverCommands old_commands = job.commands;

    dos::Result<dos::DosDateTime> stamp = file_stamp(files, old_path);
    stamp.value.time &= static_cast<std::uint16_t>(~seconds_bits);

    job.kind = job.convert_to;
    build_archiver_commands(job, job.kind, run.config);
    const ConvertedNames names = converted_names(old_path, run.config.convert_format);

    // The new archive is packed in a work folder beside its place and tested there; it then
    // takes the old archive's place in one step (same name), or a free name while the upload
    // still stands, which goes only after that. It never goes into a file that is there
    // already (another upload, or the plain upload itself).
    const bool replaces_archive = cfg::is_archive(old_kind);
    const bool same_name = same_file(files, names.path, old_path);
    const bool can_pack = same_name ? replaces_archive : !cfg::file_exists(files, names.path);

    show_function(run, "Converting File to (" + names.name + ")");
    show_last_status(run, "Compressing (" + names.name + ") in Progress!");
    const std::string folder = can_pack ? open_work_folder(run, directory_part(names.path)) : "";
    bool packed = false;
    if (!folder.empty()) {
        const std::string made = folder + "\\" + names.name;
        std::string command = job.commands.add + made;
        if (!replaces_archive) command += " " + old_path;
        packed = run_command(run, command) == 0 && cfg::file_exists(files, made);
        if (packed && stamp.ok()) set_file_stamp(files, made, stamp.value);
        packed = packed && run_command(run, job.commands.test + made) == 0;
        if (packed && same_name) {
            packed = files.replace(made, old_path) == dos::error::None;
        } else if (packed) {
            packed = note_placement(run, made, names.path, old_path) &&
                     files.rename(made, names.path) == dos::error::None;
            // The old upload that cannot go keeps its place: the new archive goes instead.
            if (packed && files.remove(old_path) != dos::error::None) {
                files.remove(names.path);
                packed = false;
            }
        }
        close_work_folder(run, folder);
    }

    if (!packed) {
        show_last_status(run, "File Conversion Failed!", true);
        job.kind = old_kind;
        job.commands = old_commands;
        // The upload goes on holding what the deny list took out of the work directory only:
        // those members go from it as they would have without a conversion.
        delete_from_upload(run, job.prohibited_in_upload);
        job.prohibited_in_upload.clear();
        pause_ticks(run, conversion_pause_ticks);
        job.upload_name = old_name;
        return;
    }
    job.prohibited_in_upload.clear();

    job.upload_path = names.path;
    move_to_conference_directory(run, names.name);
    show_last_status(run, "File Successfully Converted");
    pause_ticks(run, conversion_pause_ticks);
    job.upload_name = names.name;
}

}  // namespace tester
