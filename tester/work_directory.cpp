#include "tester/work_directory.h"

#include <cstdint>

#include "platform/dos/dos_files.h"
#include "tester/finish.h"
#include "tester/remove_tree.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {

// Ordinary, read-only, hidden and system files and the sub-directories at the top of the
// current directory. The sub-directories count too: an upload that unpacks into folders alone
// would otherwise stay behind, and the next run would date and scan its files as its own.
int count_top_level_entries(dos::DosFiles& files) {
    constexpr std::uint8_t everything =
        dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System | dos::attr::Directory;
    int count = 0;
    dos::FindData found;
    for (dos::Error listing = files.find_first("*.*", everything, found);
         listing == dos::Error::None; listing = files.find_next(found)) {
        if (found.attributes & dos::attr::Volume) continue;
        if ((found.attributes & dos::attr::Directory) && found.name.starts_with('.')) continue;
        ++count;
    }
    return count;
}

// Whether `path` names `directory` or something below it, as host paths: both resolved, one
// the other or below it.
bool lies_within(dos::DosFiles& files, std::string path, std::string_view directory) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    const dos::Result<std::string> inner = files.host_path(path);
    const dos::Result<std::string> outer = files.host_path(directory);
    if (path.empty() || !inner.ok() || !outer.ok()) return false;
    const std::string prefix = outer.value.ends_with('/') ? outer.value : outer.value + "/";
    return inner.value == outer.value || inner.value.starts_with(prefix);
}

constexpr int refusal_pause_ticks = 36;

[[noreturn]] void refuse_work_directory(RunContext& run, std::string_view reason) {
    show_last_status(run, reason, true);
    pause_ticks(run, refusal_pause_ticks);
    run.job.erase_work_dir = EraseWorkDir::Keep;
    run.job.failed = true;
    finish_run(run, " ");
}

dos::Error select_drive_of(dos::DosFiles& files, std::string_view directory) {
    if (directory.empty()) return dos::Error::InvalidDrive;
    char letter = directory[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return dos::Error::InvalidDrive;
    return files.set_current_drive(letter - 'A');
}

}  // namespace

bool empty_work_directory(dos::DosFiles& files, std::string_view work_dir) {
    if (select_drive_of(files, work_dir) != dos::Error::None) return false;
    if (files.change_directory(work_dir) != dos::Error::None) return false;
    if (static_cast<int>(work_dir.size()) >= shortest_erasable_work_dir &&
        count_top_level_entries(files) > 0) {
        remove_tree(files, work_dir);
        files.make_directory(work_dir);
        files.change_directory(work_dir);
    }
    return true;
}

std::string work_directory_conflict(RunContext& run) {
    const struct {
        const char* what;
        const std::string& path;
    } kept[] = {
        {"The Upload", run.job.upload_path},
        {"The Description File", run.job.description_path},
        {"The Holding DIR", run.pcb_dat.holding_dir},
        {"The VIRUS Holding DIR", run.config.virus_dir},
        {"The Upload DIR", run.pcb_dat.conference_upload_dir},
        {"The Node DIR", run.config.node_dir},
    };
    for (const auto& place : kept) {
        if (lies_within(run.files(), place.path, run.config.work_dir)) {
            return std::string(place.what) + " Lies in the Work Directory!";
        }
    }
    return {};
}

void prepare_work_directory(RunContext& run) {
    dos::DosFiles& files = run.files();
    const std::string& work_dir = run.config.work_dir;
    if (const std::string conflict = work_directory_conflict(run); !conflict.empty()) {
        refuse_work_directory(run, conflict);
    }
    // Whatever a killed run or an interrupted clean-up left behind would pass for this
    // upload's own files (another upload's FILE_ID.DIZ, say).
    empty_work_directory(files, work_dir);
    files.make_directory(work_dir);
    // Unpacked anywhere else, the upload's members would land over whatever lies there (the
    // node directory's PCBOARD.DAT, say).
    if (select_drive_of(files, work_dir) != dos::Error::None ||
        files.change_directory(work_dir) != dos::Error::None) {
        refuse_work_directory(run, "Cannot Make or Enter the Work Directory!");
    }
}

}  // namespace tester
