#include "tester/conversion.h"

#include "common/archive_kind.h"
#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "tester/copy_file.h"
#include "tester/file_listing.h"
#include "tester/identify.h"
#include "tester/path_part.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/shared_folder.h"

namespace tester {

namespace {

constexpr int conversion_pause_ticks = 18;
constexpr std::uint16_t seconds_bits = 0x1F;

// The directory part of a path, up to its last backslash or drive colon.
std::string directory_part(const std::string& path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// A free name beside the upload for keeping it while its conversion claims its name; empty
// when none is free.
std::string set_aside_name(dos::DosFiles& files, const std::string& upload_path,
                           const std::string& new_path) {
    const std::string directory = directory_part(upload_path);
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string candidate = directory + "SVRKEEP.$$" + digit;
        if (same_name(files, candidate, new_path)) continue;
        if (!files.get_attributes(candidate).ok()) return candidate;
    }
    return {};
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

// Moves the packed archive into the folder of `folder_prefix` under `name`, or a free numbered
// name when another file bears it. The upload's own name counts as free: the upload is set
// aside for the moment of the claim and goes once its conversion bears the name, or comes
// back when the claim failed.
Placed claim_in(dos::DosFiles& files, const std::string& packed, const std::string& folder_prefix,
                const std::string& name, const std::string& old_path) {
    std::string aside;
    if (same_file(files, folder_prefix + name, old_path)) {
        aside = set_aside_name(files, old_path, folder_prefix + name);
        if (!aside.empty() && files.rename(old_path, aside) != dos::error::None) aside.clear();
    }
    const std::string kept = move_to_free_name(files, packed, folder_prefix, name);
    if (!aside.empty()) {
        if (kept.empty()) {
            files.rename(aside, old_path);
        } else {
            files.remove(aside);
        }
    }
    if (kept.empty()) return {};
    return {kept, folder_prefix + kept};
}

// Into the conference upload directory (a full path only) unless the description's "/" keeps
// the archive out of it, else (or when that fails) beside the upload, under the new base.
Placed place_archive(RunContext& run, const std::string& packed, const ConvertedNames& names,
                     const std::string& old_path) {
    dos::DosFiles& files = run.files();
    std::string directory = run.pcb_dat.conference_upload_dir;
    if (directory.size() >= 2 && directory[1] == ':' && !run.job.slash_description) {
        if (directory.back() != '\\') directory += '\\';
        const Placed placed = claim_in(files, packed, directory, names.name, old_path);
        if (!placed.name.empty()) return placed;
    }
    return claim_in(files, packed, directory_part(names.path), names.name, old_path);
}

// The archive is packed in the node directory, which is this node's alone: another node
// converting an upload of the same name at the same moment packs into its own.
std::string packing_path(const RunContext& run) {
    return run.config.node_dir + "\\SVRCONV." + run.config.convert_format;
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

    const bool replaces_archive = cfg::is_archive(old_kind);
    show_function(run, "Converting File to (" + names.name + ")");
    show_last_status(run, "Compressing (" + names.name + ") in Progress!");
    // The upload keeps its name and its bytes until its conversion is whole and has a name of
    // its own; what an earlier run on this node left in the packing file is no part of it.
    const std::string packing = packing_path(run);
    if (cfg::file_exists(files, packing)) remove_unpacked_file(files, packing);
    Placed placed;
    if (!cfg::file_exists(files, packing)) {
        std::string command = job.commands.add + packing;
        if (!replaces_archive) command += " " + old_path;
        if (run_command(run, command) == 0 && cfg::file_exists(files, packing)) {
            if (stamp.ok()) set_file_stamp(files, packing, stamp.value);
            placed = place_archive(run, packing, names, old_path);
        }
    }

    if (placed.name.empty()) {
        show_last_status(run, "File Conversion Failed!", true);
        files.remove(packing);
        job.kind = old_kind;
        job.commands = old_commands;
        // The upload goes on holding what the deny list took out of the work directory only:
        // those members go from it as they would have without a conversion.
        for (const std::string& name : job.prohibited_in_upload) {
            run_command(run, job.commands.remove + job.upload_path + " " + command_operand(name));
        }
        job.prohibited_in_upload.clear();
        pause_ticks(run, conversion_pause_ticks);
        job.upload_name = old_name;
        return;
    }
    job.prohibited_in_upload.clear();

    // The old archive, or the plain file now packed; gone already when its conversion took
    // its place.
    if (!same_file(files, placed.path, old_path)) files.remove(old_path);
    job.upload_path = placed.path;
    show_last_status(run, "File Successfully Converted");
    pause_ticks(run, conversion_pause_ticks);
    job.upload_name = placed.name;
}

}  // namespace tester
