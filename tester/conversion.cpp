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
#include "tester/shared_folder.h"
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

// The name and path a new archive got in the folder it went into.
struct Placed {
    std::string name;
    std::string path;
};

// What a conversion packs and where it came from.
struct Conversion {
    std::string old_path;
    std::string name;  // the new archive's name
    bool replaces_archive = false;
    dos::Result<dos::DosDateTime> stamp;
};

// Packs the new archive in a work folder of the folder of `folder_prefix` and tests it there,
// then gives it its name in that folder. The upload's own name it takes in one step, in the
// upload's place; any other name is the first free numbered one, claimed while the upload still
// stands, which goes only after that (when it cannot, the new archive goes instead). Empty when
// anything failed, and the upload is as it was.
Placed pack_into(RunContext& run, const std::string& folder_prefix, const Conversion& c) {
    dos::DosFiles& files = run.files();
    const std::string folder = open_work_folder(run, folder_prefix);
    if (folder.empty()) return {};
    const std::string made = folder + "\\" + c.name;
    std::string command = run.job.commands.add + made;
    if (!c.replaces_archive) command += " " + c.old_path;
    bool packed = run_command(run, command) == 0 && cfg::file_exists(files, made);
    if (packed && c.stamp.ok()) set_file_stamp(files, made, c.stamp.value);
    packed = packed && run_command(run, run.job.commands.test + made) == 0;
    Placed placed;
    const std::string own_path = folder_prefix + c.name;
    if (packed && same_file(files, own_path, c.old_path)) {
        if (files.replace(made, c.old_path) == dos::Error::None) placed = {c.name, own_path};
    } else if (packed) {
        const ClaimedName claimed = claim_free_name(
            files, made, folder_prefix, c.name,
            [&](const std::string& to) { return note_placement(run, made, to, c.old_path); });
        if (!claimed.name.empty()) {
            const std::string path = folder_prefix + claimed.name;
            if (files.remove(c.old_path) == dos::Error::None) {
                placed = {claimed.name, path};
            } else {
                // The old upload that cannot go keeps its place: the new archive goes instead.
                files.remove(path);
            }
        }
    }
    close_work_folder(run, folder);
    return placed;
}

// Into the conference upload directory (a full path only) unless the description's "/" keeps
// the archive out of it, else (or when anything fails there) beside the upload.
Placed place_archive(RunContext& run, const Conversion& c, const ConvertedNames& names) {
    std::string directory = run.pcb_dat.conference_upload_dir;
    if (directory.size() >= 2 && directory[1] == ':' && !run.job.slash_description) {
        if (directory.back() != '\\') directory += '\\';
        const Placed placed = pack_into(run, directory, c);
        if (!placed.name.empty()) return placed;
    }
    return pack_into(run, directory_part(names.path), c);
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

    show_function(run, "Converting File to (" + names.name + ")");
    show_last_status(run, "Compressing (" + names.name + ") in Progress!");
    // The upload keeps its name and its bytes until its conversion is whole and has a name of
    // its own in the folder it goes to, which is shared with other nodes: a file there is never
    // replaced, and another node converting an upload of the same name at the same moment packs
    // in a work folder of its own and claims a name of its own.
    const Conversion conversion{old_path, names.name, cfg::is_archive(old_kind), stamp};
    const Placed placed = place_archive(run, conversion, names);

    if (placed.name.empty()) {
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

    job.upload_path = placed.path;
    show_last_status(run, "File Successfully Converted");
    pause_ticks(run, conversion_pause_ticks);
    job.upload_name = placed.name;
}

}  // namespace tester
