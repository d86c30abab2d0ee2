#include "tester/upload_change.h"

#include <vector>

#include "common/file_read.h"
#include "common/text.h"
#include "platform/dos/dos_files.h"
#include "platform/host/work_folder.h"
#include "tester/copy_file.h"
#include "tester/path_part.h"
#include "tester/run_command.h"
#include "tester/run_context.h"

namespace tester {

namespace {

constexpr const char* journal_name = "\\SVRJRNL.$$$";
constexpr std::string_view folder_record = "FOLDER ";
constexpr std::string_view placement_record = "PLACED ";

// Appends one record (a line) to the journal; false unless all of it was written.
bool append_record(RunContext& run, const std::string& record) {
    dos::DosFiles& files = run.files();
    const std::string path = journal_path(run);
    dos::Result<dos::Handle> opened = files.open(path, dos::Access::ReadWrite);
    if (opened.error == dos::Error::FileNotFound) opened = files.create(path);
    if (!opened.ok()) return false;
    const std::string line = record + "\r\n";
    bool whole = files.seek(opened.value, 0, dos::SeekOrigin::End).ok();
    if (whole) {
        const dos::Result<int> put =
            files.write(opened.value, line.data(), static_cast<int>(line.size()));
        whole = put.ok() && put.value == static_cast<int>(line.size());
    }
    return files.close(opened.value) == dos::Error::None && whole;
}

// The complete records of the journal (a line cut short by a run that ended is no record).
std::vector<std::string> journal_records(RunContext& run) {
    std::string text;
    std::vector<std::string> records;
    if (!read_whole_file(run.files(), journal_path(run), text)) return records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        records.push_back(text.substr(start, end - start));
    }
    return records;
}

// Splits "a b c" at blanks (DOS paths hold none).
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string directory_of(const std::string& path) {
    const std::size_t end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

std::string journal_path(const RunContext& run) {
    return run.config.node_dir + journal_name;
}

std::string open_work_folder(RunContext& run, std::string_view directory) {
    std::string place(directory);
    if (!place.empty() && place.back() != '\\' && place.back() != ':') place += '\\';
    // Only a directory that is there gets one (and a record in the journal).
    const bool root =
        place.empty() || place.back() == ':' || place.ends_with(":\\") || place == "\\";
    if (!root) {
        const dos::Result<std::uint8_t> attributes =
            run.files().get_attributes(place.substr(0, place.size() - 1));
        if (!attributes.ok() || !(attributes.value & dos::attr::Directory)) return {};
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string folder = place + dos::new_work_folder_name();
        if (!append_record(run, std::string(folder_record) + folder)) return {};
        const dos::Error made = run.files().make_work_folder(folder);
        if (made == dos::Error::None) {
            run.job.work_folders.push_back(folder);
            return folder;
        }
        if (made != dos::Error::AccessDenied) break;  // not a name taken: another will not do
    }
    return {};
}

void close_work_folder(RunContext& run, const std::string& folder) {
    std::vector<std::string>& folders = run.job.work_folders;
    if (run.files().remove_work_folder(folder) != dos::Error::None) return;
    std::erase(folders, folder);
    if (folders.empty()) run.files().remove(journal_path(run));
}

// The host file a DOS path names, as its inode and size (and, `with_change_time`, the time its
// status last changed, so that a new file that got a freed inode of the same size is still
// another); "" when there is none. A rename keeps inode and size, so the file `made` still has
// them once it took its name.
std::string identity_of(dos::DosFiles& files, const std::string& path, bool with_change_time) {
    dos::FindData found;
    if (files.find_first(path, dos::attr::Hidden | dos::attr::System, found) != dos::Error::None) {
        return {};
    }
    std::string identity = std::to_string(found.host_inode) + ":" + std::to_string(found.size);
    if (with_change_time) identity += ":" + std::to_string(found.host_changed_ns);
    return identity;
}

bool note_placement(RunContext& run, const std::string& made, const std::string& to,
                    const std::string& from) {
    dos::DosFiles& files = run.files();
    const std::string made_identity = identity_of(files, made, false);
    const std::string from_identity = identity_of(files, from, true);
    if (made_identity.empty() || from_identity.empty()) return false;
    return append_record(run, std::string(placement_record) + made + " " + to + " " + from + " " +
                                  made_identity + " " + from_identity);
}

bool change_upload(RunContext& run, const std::function<int(const std::string& archive)>& change) {
    dos::DosFiles& files = run.files();
    const std::string upload(dos::trim_trailing_blanks(run.job.upload_path, dos::blanks_only));
    // An upload that is gone is never made anew by a change.
    const dos::Result<std::uint8_t> attributes = files.get_attributes(upload);
    if (!attributes.ok() || (attributes.value & (dos::attr::ReadOnly | dos::attr::Directory))) {
        return false;
    }
    const std::string folder = open_work_folder(run, directory_of(upload));
    if (folder.empty()) return false;
    const std::string copy = folder + "\\" + name_after_last_backslash(upload);
    bool done = copy_file(files, upload, copy) && change(copy) == 0 &&
                run_command(run, run.job.commands.test + copy) == 0;
    if (done) {
        files.set_attributes(
            copy, attributes.value & (dos::attr::Hidden | dos::attr::System | dos::attr::Archive));
        done = files.replace(copy, upload) == dos::Error::None;
    }
    close_work_folder(run, folder);
    return done;
}

void recover_interrupted_changes(RunContext& run) {
    dos::DosFiles& files = run.files();
    const std::vector<std::string> records = journal_records(run);
    if (records.empty()) {
        files.remove(journal_path(run));
        return;
    }
    // A placement first: it is judged by what its work folder still holds. Of the names noted
    // for one file only the last can be the one it took.
    std::vector<std::vector<std::string>> placements;
    for (const std::string& record : records) {
        if (!record.starts_with(placement_record)) continue;
        std::vector<std::string> paths = words_of(record.substr(placement_record.size()));
        if (paths.size() != 5) continue;
        std::erase_if(placements,
                      [&](const std::vector<std::string>& noted) { return noted[0] == paths[0]; });
        placements.push_back(std::move(paths));
    }
    for (const std::vector<std::string>& paths : placements) {
        const std::string& made = paths[0];
        const std::string& to = paths[1];
        const std::string& from = paths[2];
        const std::string& made_identity = paths[3];
        const std::string& from_identity = paths[4];
        const std::string folder = directory_of(made);
        const bool folder_there =
            !folder.empty() && files.get_attributes(folder.substr(0, folder.size() - 1)).ok();
        // Still in its folder: it never took the name. Folder gone: nothing can be told.
        if (!folder_there || cfg::file_exists(files, made)) continue;
        // Only the file this node made, while the very file it was made from still stands: a
        // path alone may name another caller's upload by now (a later upload of that name, the
        // conversion that took it, a file held under it).
        if (identity_of(files, to, false) == made_identity &&
            identity_of(files, from, true) == from_identity && !same_file(files, from, to)) {
            files.remove(to);
        }
    }
    bool all_gone = true;
    for (const std::string& record : records) {
        if (!record.starts_with(folder_record)) continue;
        const std::string folder = record.substr(folder_record.size());
        const dos::Error removed = files.remove_work_folder(folder);
        // A folder whose directory is gone is gone with it.
        if (removed != dos::Error::None && removed != dos::Error::PathNotFound) all_gone = false;
    }
    // What could not be removed stays named for the next run.
    if (all_gone) files.remove(journal_path(run));
}

}  // namespace tester
