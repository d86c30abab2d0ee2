#include "check/check_upload.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "check/dos_name.h"
#include "check/drives.h"
#include "check/host_files.h"
#include "check/kind.h"
#include "check/node.h"
#include "common/text.h"
#include "platform/dos/dos_names.h"
#include "platform/host/child_process_posix.h"
#include "platform/host/cp437.h"
#include "platform/host/work_folder.h"

namespace check {

namespace {

constexpr std::size_t kept_output_bytes = 16 * 1024;
// Nobody watches a run's screen: its pauses pass at this many times the speed of the clock.
constexpr const char* default_timer_speed = "1000";

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string error_text(int error) {
    return std::strerror(error);
}

std::vector<std::string> siever_environment(const Settings& settings, const std::string& root) {
    std::vector<std::string> environment = {
        "DOS_DRIVES=" + drives_setting(run_drives(settings, root)),
        std::string("DOS_CWD=") + node_dir_dos,
        "COMSPEC=Z:\\COMMAND.COM",
        "PATH=/usr/bin:/bin",
    };
    if (!dos_variable(settings, "DOS_TIMER_SPEED"))
        environment.push_back(std::string("DOS_TIMER_SPEED=") + default_timer_speed);
    for (const auto& [name, value] : settings.dos_variables)
        environment.push_back(name + "=" + value);
    for (const char* passed : {"TZ", "TMPDIR", "LANG", "LC_ALL"}) {
        if (const char* value = std::getenv(passed))
            environment.push_back(std::string(passed) + "=" + value);
    }
    return environment;
}

// The last lines of what siever printed, for a message: its final screen is mostly the frame.
std::string output_gist(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : output) {
        if (c == '\n') {
            const std::string text = std::string(dos::trim_blanks(line, dos::blanks_only));
            if (!text.empty() && text.find("\xE2\x94") == std::string::npos) lines.push_back(text);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    const std::string text = std::string(dos::trim_blanks(line, dos::blanks_only));
    if (!text.empty()) lines.push_back(text);
    std::string gist;
    for (std::size_t at = lines.size() > 3 ? lines.size() - 3 : 0; at < lines.size(); ++at) {
        if (!gist.empty()) gist += " / ";
        gist += lines[at];
    }
    return gist;
}

struct SieverRun {
    bool ran = false;
    int exit_code = 0;
    std::string output;
};

SieverRun run_siever(const Settings& settings, const std::string& root, const std::string& tail) {
    host::ChildSpec spec;
    spec.program = settings.siever;
    spec.arguments = {tail};
    spec.working_dir = root;
    spec.environment = siever_environment(settings, root);
    spec.stdout_stream = host::ChildStream::Capture;
    spec.stderr_stream = host::ChildStream::Capture;
    spec.group = host::ChildGroup::Own;
    SieverRun run;
    host::ChildHooks hooks;
    hooks.output = [&](std::string_view bytes) {
        run.output += bytes;
        if (run.output.size() > 2 * kept_output_bytes)
            run.output.erase(0, run.output.size() - kept_output_bytes);
    };
    const host::ChildResult result = host::run_child(spec, hooks);
    run.ran = result.start == host::ChildStart::Ran;
    run.exit_code = result.exit_code;
    if (!run.ran) run.output = "siever could not be started: " + error_text(result.error_number);
    return run;
}

CheckOutcome untested(CheckOutcome outcome, std::string reason) {
    outcome.verdict = Verdict::Untested;
    outcome.reason = std::move(reason);
    outcome.place = Place::Unchanged;
    return outcome;
}

bool equal_names(const std::string& a, const std::string& b) {
    return dos::upper_dos(a) == dos::upper_dos(b);
}

// Whether a name in holding can be the upload's: its DOS name, or that name with a number in
// or after its stem (a holding directory keeps an earlier upload of the name).
bool held_name_of(const std::string& name, const std::string& dos_name) {
    if (equal_names(name, dos_name)) return true;
    const std::size_t dot = dos_name.rfind('.');
    const std::string stem = dos::upper_dos(dos_name.substr(0, dot));
    const std::string extension =
        dot == std::string::npos ? "" : dos::upper_dos(dos_name.substr(dot));
    const std::string upper = dos::upper_dos(name);
    if (!upper.ends_with(extension)) return false;
    const std::string own_stem = upper.substr(0, upper.size() - extension.size());
    for (std::size_t keep = stem.size(); keep > 0; --keep) {
        if (!own_stem.starts_with(stem.substr(0, keep))) continue;
        const std::string rest = own_stem.substr(keep);
        if (rest.empty() || rest.size() > 5) continue;
        bool number = true;
        for (const char c : rest)
            number = number && ((c >= '0' && c <= '9') || c == '-' || c == '~');
        if (number) return true;
    }
    return false;
}

// Whether two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b) {
    std::string left, right;
    return read_file(a, left) && read_file(b, right) && left == right;
}

// The file siever put into `folder` during the run, among the files new or changed since
// `before` that bear the upload's name or a numbered form of it, or that the notice names. Of
// several (runs at once fail uploads of like names), the best: the one the notice names, then
// one holding the upload's bytes, then the one of the upload's own name, then one of the size
// the description was given, then the one changed last.
std::optional<std::string> find_held_file(const std::string& folder, const FolderMarks& before,
                                          const DescriptionRead& read, const std::string& dos_name,
                                          const std::string& original) {
    std::string notice;
    for (const std::string& line : read.notice) notice += " " + dos::upper_dos(line) + " ";
    const std::optional<FileMark> original_mark = mark_of(original);
    std::optional<std::string> best;
    std::array<std::int64_t, 5> best_score{};
    for (const auto& [name, mark] : folder_marks(folder)) {
        const auto old = before.find(name);
        if (old != before.end() && old->second == mark) continue;
        const std::string upper = dos::upper_dos(name);
        const bool named = notice.find("(" + upper + ")") != std::string::npos ||
                           notice.find(" " + upper + " ") != std::string::npos ||
                           notice.find(" " + upper + ".") != std::string::npos;
        if (!named && !held_name_of(name, dos_name)) continue;
        const bool same = original_mark && original_mark->size_bytes == mark.size_bytes &&
                          same_content(original, folder + "/" + name);
        const std::array<std::int64_t, 5> score = {named, same, equal_names(name, dos_name),
                                                   read.size && *read.size == mark.size_bytes,
                                                   mark.changed_ns};
        if (!best || score > best_score) {
            best = name;
            best_score = score;
        }
    }
    return best;
}

// The upload where it came from: its folder held open, its name there, and what it was when it
// was copied for its test. Nothing is done to it unless it is still that file.
struct Original {
    const OpenFolder& folder;
    std::string name;
    FileMark mark;
    std::optional<FileOwner> owner;

    bool unchanged() const { return mark_at(folder, name) == mark; }
};

void add_note(CheckOutcome& outcome, const std::string& note) {
    if (note.empty()) return;
    outcome.note += (outcome.note.empty() ? "" : "; ") + note;
}

// Removes the upload where it came from, once a copy of it stands elsewhere.
void remove_original(CheckOutcome& outcome, const Original& original) {
    if (!original.unchanged()) {
        add_note(outcome, "the upload changed during its test and stays where it is");
    } else if (::unlinkat(original.folder.fd(), original.name.c_str(), 0) != 0 && errno != ENOENT) {
        add_note(outcome, "the upload as it came could not be removed: " + error_text(errno));
    }
}

// A passed upload: what siever left of it in N:\UP goes back where the upload came from.
CheckOutcome place_passed(CheckOutcome outcome, const std::string& up_folder,
                          const std::string& dos_name, const FileMark& copied,
                          const Original& original) {
    if (!original.unchanged())
        return untested(outcome, "the upload changed during its test: test it again");
    const std::string tested = up_folder + "/" + dos_name;
    if (const std::optional<FileMark> now = mark_of(tested)) {
        if (*now != copied) {
            if (const int error = replace_file(tested, original.folder, original.name))
                return untested(outcome, "the tested file could not be put back in place of " +
                                             outcome.file + ": " + error_text(error));
        }
        outcome.place = Place::Kept;
        return outcome;
    }
    const FolderMarks left = folder_marks(up_folder);
    if (left.size() != 1)
        return untested(outcome, "the tester passed the upload but left no file of it");
    const std::string new_dos_name = left.begin()->first;
    int error = 0;
    const std::optional<std::string> placed =
        place_under_free_name(up_folder + "/" + new_dos_name, original.folder,
                              host_name_after(original.name, new_dos_name), original.owner, error);
    if (!placed)
        return untested(outcome, "the converted upload could not be put beside " + outcome.file +
                                     ": " + error_text(error));
    remove_original(outcome, original);
    outcome.place = Place::Converted;
    outcome.name = *placed;
    outcome.path = original.folder.path() + "/" + *placed;
    return outcome;
}

// What a name that the board deletes after the check becomes for a failed upload locked beside
// it: the board's delete passes it by.
constexpr const char* locked_suffix = ".held";

// The file at the upload's name, which siever could not put in holding or which was not tested:
// into `folder` (empty: none is known) whole, under a free name as siever gives one there. Within
// one file system it moves without a byte written (a full holding folder takes it too); across
// file systems, with `may_copy`, a copy goes when there is room. Failing that it stays where it
// is with no permission bits, so that no server hands it out, and when its name is deleted after
// the check it leaves that name for one beside it. `problem` says why it is not in holding when
// it cannot move without a copy and none is made.
void withhold(CheckOutcome& outcome, const OpenFolder& home, const std::string& name,
              const std::string& folder, Place held, bool name_deleted, bool may_copy,
              std::string problem) {
    const std::optional<FileMark> mark = mark_at(home, name);
    if (!mark) {
        add_note(outcome, "no plain file is left at " + outcome.file + " to be held");
        return;
    }
    if (folder.empty()) problem = "no holding folder is known";
    if (!folder.empty()) {
        const OpenFolder holding(folder);
        int error = holding.error();
        const std::optional<std::string> moved =
            holding.is_open() ? move_under_free_name(home, name, *mark, holding, dos_name_for(name),
                                                     may_copy, error, dos::numbered_name)
                              : std::nullopt;
        if (moved) {
            outcome.place = held;
            outcome.name = *moved;
            outcome.path = folder + "/" + *moved;
            return;
        }
        if (error != EXDEV || problem.empty())
            problem = folder + " cannot take it: " + error_text(error);
    }
    if (const int error = lock_file(home, name, *mark)) {
        add_note(outcome, "it is not in holding (" + problem +
                              "), and its permission bits cannot be taken: " + error_text(error));
        return;
    }
    outcome.place = Place::Locked;
    if (name_deleted) {
        int error = 0;
        if (const std::optional<std::string> renamed = move_under_free_name(
                home, name, *mark, home, name + locked_suffix, false, error, numbered_name)) {
            outcome.name = *renamed;
        } else {
            add_note(outcome, "it cannot leave its name, which is deleted after the check: " +
                                  error_text(error));
        }
    }
    outcome.path = home.path() + "/" + outcome.name;
    add_note(outcome, "it is not in holding (" + problem +
                          "): locked where it was, with no permission bits");
}

// A failed upload: siever has moved it into a holding directory; the original goes.
CheckOutcome place_failed(CheckOutcome outcome, const Settings& settings,
                          const DescriptionRead& read, const std::string& up_folder,
                          const std::string& dos_name, const FolderMarks& hold_before,
                          const FolderMarks& virus_before, const Original& original,
                          bool name_deleted) {
    const bool virus = read.failure == Failure::Virus;
    const Place place = virus ? Place::VirusHolding : Place::Holding;
    const std::string& folder = virus ? settings.virus_dir : settings.hold_dir;
    std::optional<std::string> held =
        find_held_file(folder, virus ? virus_before : hold_before, read, dos_name, outcome.file);
    if (!held) {
        // siever could not move it (no room): its copy goes to holding all the same, or else
        // the upload itself.
        const std::string tested = up_folder + "/" + dos_name;
        const OpenFolder holding(folder);
        int error = holding.error();
        const bool copy_left = mark_of(tested).has_value();
        if (copy_left && holding.is_open())
            held = place_under_free_name(tested, holding, dos_name, std::nullopt, error,
                                         dos::numbered_name);
        if (!held) {
            if (!original.unchanged()) add_note(outcome, "the upload changed during its test");
            withhold(outcome, original.folder, original.name, folder, place, name_deleted,
                     !copy_left, copy_left ? folder + " cannot take it: " + error_text(error) : "");
            return outcome;
        }
    }
    remove_original(outcome, original);
    outcome.place = place;
    outcome.name = *held;
    outcome.path = folder + "/" + *held;
    return outcome;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& part : texts) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

}  // namespace

std::string verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::Passed:
            return "passed";
        case Verdict::Failed:
            return "failed";
        case Verdict::Untested:
            break;
    }
    return "untested";
}

std::string place_name(Place place) {
    switch (place) {
        case Place::Kept:
            return "kept";
        case Place::Converted:
            return "converted";
        case Place::Holding:
            return "holding";
        case Place::VirusHolding:
            return "virus holding";
        case Place::Locked:
            return "locked";
        case Place::Unchanged:
            break;
    }
    return "unchanged";
}

int exit_code_of(const CheckOutcome& outcome) {
    switch (outcome.verdict) {
        case Verdict::Passed:
            return 0;
        case Verdict::Failed:
            return outcome.place == Place::Holding || outcome.place == Place::VirusHolding ? 1 : 3;
        case Verdict::Untested:
            break;
    }
    return 2;
}

namespace {

// The test of one upload, as check_upload makes it.
CheckOutcome test_upload(const Settings& settings, const UploadRequest& request) {
    CheckOutcome outcome;
    outcome.file = request.path;
    outcome.name = base_name(request.path);
    outcome.path = request.path;
    outcome.kind = kind_name(cfg::ArchiveKind::None);

    struct stat info {};
    if (::lstat(request.path.c_str(), &info) != 0)
        return untested(outcome, request.path + " cannot be tested: " + error_text(errno));
    if (!S_ISREG(info.st_mode))
        return untested(outcome,
                        request.path + " is not a plain file (a link, a folder, a device)");
    outcome.kind = kind_name(kind_of_file(request.path));
    const OpenFolder home(folder_of(request.path));
    if (!home.is_open())
        return untested(outcome, "the folder of " + request.path +
                                     " cannot be opened: " + error_text(home.error()));
    const std::optional<FileMark> original_mark = mark_at(home, outcome.name);
    if (!original_mark) return untested(outcome, request.path + " is not a plain file any more");
    const Original original{home, outcome.name, *original_mark, owner_at(home, outcome.name)};

    std::string config_bytes;
    if (!read_file(settings.siever_cfg, config_bytes) ||
        cfg::count_config_lines_in(config_bytes) != cfg::config_line_count)
        return untested(outcome, "the tester's configuration " + settings.siever_cfg +
                                     " is no longer a file of 36 lines");
    const cfg::ConfigLines sysop_lines = cfg::split_config_lines(config_bytes);
    const bool keep_summary = cfg::read_config_flag(sysop_lines[33]);

    const LockedFolder root(settings.work_dir, run_folder_prefix);
    if (root.path().empty())
        return untested(outcome, "no private node can be made in " + settings.work_dir + ": " +
                                     error_text(root.error()));
    const std::string node = root.path() + "/NODE", up = root.path() + "/UP";
    for (const std::string& folder : {node, root.path() + "/WORK", up}) {
        if (::mkdir(folder.c_str(), 0700) != 0)
            return untested(outcome, "the private node " + root.path() +
                                         " cannot be laid out: " + error_text(errno));
    }
    const std::string dos_name = dos_name_for(outcome.name);
    if (const int error = copy_out_of(home, outcome.name, up + "/" + dos_name))
        return untested(outcome,
                        request.path + " cannot be copied for its test: " + error_text(error));
    const std::optional<FileMark> copied = mark_of(up + "/" + dos_name);
    if (!copied) return untested(outcome, "the copy of " + request.path + " is gone");
    // The kind of what siever tests: the upload may have been replaced before it was copied.
    const cfg::ArchiveKind tested_kind = kind_of_file(up + "/" + dos_name);
    outcome.kind = kind_name(tested_kind);

    NodeOptions options;
    options.caller = request.caller;
    options.keep_path = request.keep_path;
    options.no_scan = settings.scan_off;
    const std::string entry =
        listing_entry(dos_name, copied->size_bytes, info.st_mtim.tv_sec, request.description);
    if (const int error =
            write_node_files(node, run_config_lines(sysop_lines, options), options, entry))
        return untested(outcome, "the private node " + root.path() +
                                     " cannot be written: " + error_text(error));

    const FolderMarks hold_before = folder_marks(settings.hold_dir);
    const FolderMarks virus_before = folder_marks(settings.virus_dir);
    std::string tail = std::string(node_dir_dos) + "\\" + config_name + " " + upload_dir_dos +
                       "\\" + dos_name + " UPLOAD " + node_dir_dos + "\\" + description_name;
    if (request.caller.empty()) tail += " /L";
    const SieverRun run = run_siever(settings, root.path(), tail);
    if (!run.ran) return untested(outcome, run.output);
    if (run.exit_code != 0)
        return untested(outcome, "siever ended with exit code " + std::to_string(run.exit_code) +
                                     ": " + output_gist(run.output));

    const bool passed = mark_of(node + "/PCBPASS.TXT").has_value();
    const bool failed = mark_of(node + "/PCBFAIL.TXT").has_value();
    if (passed == failed)
        return untested(outcome,
                        "siever wrote no result" +
                            (run.output.empty() ? std::string() : ": " + output_gist(run.output)));
    std::string description_bytes;
    read_file(node + "/" + description_name, description_bytes);
    const DescriptionRead read = read_description(description_bytes, failed, keep_summary);
    outcome.description = read.lines;
    // Only a GIF's test notes a resolution; on another upload a "Res:" is the caller's text.
    if (tested_kind == cfg::ArchiveKind::Gif) outcome.gif_resolution = read.gif_resolution;

    if (passed) {
        // The summary line is written at the pipeline's end: without it the pass is not one of
        // a tested upload.
        if (!read.summary)
            return untested(outcome,
                            "siever passed the upload without reaching the end of its test");
        outcome.summary = read.summary;
        outcome.verdict = Verdict::Passed;
        return place_passed(outcome, up, dos_name, *copied, original);
    }
    outcome.verdict = Verdict::Failed;
    outcome.failure = read.failure;
    outcome.reason = host::cp437_string_to_utf8(joined(read.notice));
    if (outcome.reason.empty()) outcome.reason = "the tester failed the upload";
    return place_failed(outcome, settings, read, up, dos_name, hold_before, virus_before, original,
                        request.path_deleted_after);
}

}  // namespace

CheckOutcome untested_outcome(const std::string& path, std::string reason) {
    CheckOutcome outcome;
    outcome.file = outcome.path = path;
    outcome.name = base_name(path);
    outcome.kind = kind_name(kind_of_file(path));
    outcome.reason = std::move(reason);
    return outcome;
}

namespace {

// A work folder whose lock no living process holds is a leftover.
void remove_leftover_work_folders(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        if (dos::is_work_folder_name(entry->d_name)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : leftovers) dos::remove_leftover_work_folder(folder, name);
}

}  // namespace

void remove_leftovers(const Settings& settings) {
    remove_leftover_work_folders(settings.hold_dir);
    remove_leftover_work_folders(settings.virus_dir);
    remove_unlocked_folders(settings.work_dir, run_folder_prefix);
    remove_unlocked_folders(settings.work_dir, edit_folder_prefix);
}

void hold_untested(const std::string& hold_dir, CheckOutcome& outcome) {
    const OpenFolder home(folder_of(outcome.file));
    if (!home.is_open()) {
        add_note(outcome, "its folder cannot be opened to hold it: " + error_text(home.error()));
        return;
    }
    withhold(outcome, home, base_name(outcome.file), hold_dir, Place::Holding, true, true, "");
}

CheckOutcome check_upload(const Settings& settings, const UploadRequest& request) {
    CheckOutcome outcome = test_upload(settings, request);
    // What a tested upload's verdict is worth against viruses.
    if (outcome.verdict != Verdict::Untested) add_note(outcome, settings.scan_note);
    return outcome;
}

}  // namespace check
