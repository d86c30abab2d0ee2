#include "tester/shared_folder.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "tester/copy_file.h"
#include "tester/run_context.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

// Numbered names tried in one folder: past them the claim fails and the file stays.
constexpr int last_number = 9999;

// A copy into a file moved to another drive: it claimed `name` in the folder; `folder` is the
// work folder it was made in, which the caller closes.
struct PlacedCopy {
    std::string folder;
    std::string name;
};

// Copies `from` into a work folder of the folder of `folder_prefix`, then lets the whole copy
// claim a free name there. Empty when nothing was placed (the work folder is closed then).
PlacedCopy place_copy(RunContext& run, const std::string& from, const std::string& folder_prefix,
                      std::string_view name) {
    dos::DosFiles& files = run.files();
    const std::string folder = open_work_folder(run, folder_prefix);
    if (folder.empty()) return {};
    const std::string made = folder + "\\" + std::string(name);
    if (copy_file(files, from, made)) {
        const ClaimedName claimed = claim_free_name(
            files, made, folder_prefix, name,
            [&](const std::string& to) { return note_placement(run, made, to, from); });
        if (!claimed.name.empty()) return {folder, claimed.name};
    }
    close_work_folder(run, folder);
    return {};
}

}  // namespace

ClaimedName claim_free_name(dos::DosFiles& files, const std::string& from,
                            const std::string& folder_prefix, std::string_view name,
                            const std::function<bool(const std::string& to)>& before_claim) {
    dos::Error problem = dos::Error::AccessDenied;
    for (int number = 0; number <= last_number; ++number) {
        const std::string candidate = dos::numbered_name(name, number);
        const std::string to = folder_prefix + candidate;
        if (before_claim && !before_claim(to)) return {{}, dos::Error::WriteFault};
        problem = files.rename(from, to);
        if (problem == dos::Error::None) return {candidate, problem};
        // A name that is taken refuses the rename as access denied, as on DOS.
        const bool passed_over = problem == dos::Error::AccessDenied &&
                                 (files.get_attributes(to).ok() || dos::is_device_name(candidate));
        if (!passed_over) break;
    }
    return {{}, problem};
}

std::string move_to_free_name(RunContext& run, const std::string& from,
                              const std::string& folder_prefix, std::string_view name) {
    dos::DosFiles& files = run.files();
    // Only a readable file moves: a folder, a link or a special file cannot be opened.
    const dos::Result<dos::Handle> readable = files.open(from, dos::Access::Read);
    if (!readable.ok()) return {};
    files.close(readable.value);
    // Within the drive the file itself takes the name.
    const ClaimedName renamed = claim_free_name(files, from, folder_prefix, name);
    if (!renamed.name.empty()) return renamed.name;
    // Another drive, or a file that cannot be renamed (read-only): a copy of it does.
    if (renamed.error != dos::Error::NotSameDevice && renamed.error != dos::Error::AccessDenied) {
        return {};
    }
    const PlacedCopy placed = place_copy(run, from, folder_prefix, name);
    if (placed.name.empty()) return {};
    std::string kept = placed.name;
    // A file that cannot leave is not kept twice: its copy goes again.
    if (files.remove(from) != dos::Error::None) {
        files.remove(folder_prefix + kept);
        kept.clear();
    }
    close_work_folder(run, placed.folder);
    return kept;
}

}  // namespace tester
