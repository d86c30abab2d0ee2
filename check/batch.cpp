/*
 * Lists the files below a folder and runs check_upload on them from a pool of threads, then prints
 * a summary and may write a report. The list is collected and sorted first, and workers claim its
 * entries by a shared index. Each outcome goes into the slot of its entry, so the report keeps the
 * list's order whichever test ends first. Counts, the names under test and terminal output share
 * the lock in Progress, while the calling thread waits on its condition variable to redraw the bar
 * and announce a stop. Slots still empty after the join become untested outcomes.
 */
#include "check/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "check/host_files.h"
#include "check/kind.h"
#include "check/report.h"
#include "check/signals.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait between redraws. The loop in check_folder polls for a stop signal at each wake,
// so this also bounds how late the stop message comes.
constexpr auto progress_interval = std::chrono::milliseconds(200);
constexpr int bar_cells = 20;

// Falls back to the path as given when it cannot be resolved, for example because the folder does
// not exist; comparisons then go by spelling.
std::string real_path(const std::string& path) {
    char resolved[4096];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The top folder has depth 0, so a folder at depth 256 is still listed and one at 257 becomes an
// entry.
constexpr int deepest_folder = 256;

// What is below `folder`, into `entries`. A folder that cannot be read, or lies too deep, is an
// entry of its own, reported untested: nothing below it may pass unseen.
void collect(const std::string& folder, const std::vector<std::string>& left_out,
             std::vector<AreaEntry>& entries, int depth) {
    if (depth > deepest_folder) {
        entries.push_back({folder, "a folder more than " + std::to_string(deepest_folder) +
                                       " deep: what it holds was not tested"});
        return;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        entries.push_back({folder, "a folder that cannot be read (" +
                                       std::string(std::strerror(errno)) +
                                       "): what it holds was not tested"});
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || is_temporary_in_use(::dirfd(listing), name)) continue;
        struct stat info {};
        // Without following links, a link to a folder counts as a link and becomes an entry, so
        // the walk cannot loop or leave the area through it.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string path = folder + "/" + name;
        if (!S_ISDIR(info.st_mode)) {
            // A link or a special file is not tested, and the report says so: a link in a file
            // area serves whatever it points to.
            entries.push_back({path, ""});
        } else if (std::find(left_out.begin(), left_out.end(), real_path(path)) == left_out.end()) {
            folders.push_back(path);
        }
    }
    ::closedir(listing);
    // Descends only after closedir, so one directory handle is open at a time, however deep the
    // tree.
    for (const std::string& below : folders) collect(below, left_out, entries, depth + 1);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rounds to the nearest second and has no hours: 89.6 gives "1:30" and 3725 gives "62:05".
std::string minutes_and_seconds(double seconds) {
    const long whole = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

int terminal_width() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
    return 80;
}

// What the workers share, under one lock.
struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    // Each finished test adds one to `done` and one to the count of its verdict, so the last three
    // add up to the first.
    std::size_t done = 0, passed = 0, failed = 0, untested = 0;
    std::vector<std::string> current;  // the name each worker is testing, or empty
    int workers_running = 0;
    // Set while the bar stands on the terminal's current line; other output must go through
    // clear_bar first.
    bool bar_shown = false;
};

// The caller holds the lock. With 7 of 30 done, 7 * 20 / 30 fills 4 of the 20 cells; an empty list
// shows a full bar.
std::string progress_line(const Progress& progress, std::size_t total, Clock::time_point started) {
    const int filled = total == 0 ? bar_cells : int(progress.done * bar_cells / total);
    std::string line = "[" + std::string(std::size_t(filled), '#') +
                       std::string(std::size_t(bar_cells - filled), '-') + "] " +
                       std::to_string(progress.done) + "/" + std::to_string(total) + "  passed " +
                       std::to_string(progress.passed) + "  failed " +
                       std::to_string(progress.failed);
    if (progress.untested > 0) line += "  not tested " + std::to_string(progress.untested);
    if (progress.done > 0 && progress.done < total) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        // Average time per finished file times the files left: 7 done in 14 s with 23 to go shows
        // "0:46". The test on `done` above keeps this from dividing by zero.
        line += "  left " + minutes_and_seconds(elapsed / double(progress.done) *
                                                double(total - progress.done));
    }
    if (stop_requested()) line += "  stopping";
    line += " ";
    for (const std::string& name : progress.current) {
        if (!name.empty()) line += " " + printable(name);
    }
    // One column short of the terminal, since a wrapped line could not be erased by a return to
    // the start of its last row.
    const std::size_t width = std::size_t(terminal_width() - 1);
    if (line.size() > width) line.resize(width);
    return line;
}

void clear_bar(Progress& progress) {
    if (!progress.bar_shown) return;
    std::fputs("\r\033[K", stderr);
    progress.bar_shown = false;
}

// Counts from the outcomes and not from Progress, because files that a stop kept from starting are
// only in the former. Six passed, three failed and one untested print "Tested 9 of 10 files".
void print_summary(std::FILE* out, const std::vector<CheckOutcome>& outcomes, double seconds) {
    std::size_t passed = 0, failed = 0, untested = 0;
    std::map<std::string, std::size_t> failures;
    for (const CheckOutcome& outcome : outcomes) {
        if (outcome.verdict == Verdict::Passed) ++passed;
        if (outcome.verdict == Verdict::Untested) ++untested;
        if (outcome.verdict == Verdict::Failed) {
            ++failed;
            ++failures[failure_name(outcome.failure)];
        }
    }
    std::fprintf(out, "Tested %zu of %zu files in %.1f s:\n", passed + failed, outcomes.size(),
                 seconds);
    std::fprintf(out, "  %-20s %8zu\n", "passed", passed);
    std::fprintf(out, "  %-20s %8zu\n", "failed", failed);
    for (const auto& [name, count] : failures)
        std::fprintf(out, "    %-18s %8zu\n", name.c_str(), count);
    std::fprintf(out, "  %-20s %8zu\n", "not tested", untested);
}

}  // namespace

std::vector<AreaEntry> files_below(const std::string& folder, const Settings& settings) {
    const std::vector<std::string> left_out = {
        real_path(settings.hold_dir), real_path(settings.virus_dir), real_path(settings.work_dir),
        real_path(settings.folder), real_path(folder_of(settings.siever_cfg))};
    std::vector<AreaEntry> entries;
    std::string top = folder;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    // Only folders found below the top are compared with `left_out`, so naming the holding folder
    // itself does list its files.
    collect(top, left_out, entries, 0);
    // readdir promises no order; sorting makes the list, and the report that follows it,
    // repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const AreaEntry& a, const AreaEntry& b) { return a.path < b.path; });
    return entries;
}

std::string report_text(const std::vector<CheckOutcome>& outcomes, bool csv) {
    std::string text = csv ? csv_header() : "[\n";
    for (std::size_t n = 0; n < outcomes.size(); ++n) {
        if (csv) {
            text += outcome_csv(outcomes[n]);
        } else {
            // A comma follows every object but the last, as JSON requires; no outcomes give an
            // empty array.
            text += outcome_json(outcomes[n]) + (n + 1 < outcomes.size() ? ",\n" : "\n");
        }
    }
    return csv ? text : text + "]\n";
}

int check_folder(const Settings& settings, const std::string& folder, const BatchOptions& options) {
    // The list is fixed before the first test, so a converted upload put back under a new name is
    // not tested again.
    const std::vector<AreaEntry> files = files_below(folder, settings);
    const std::size_t total = files.size();
    int jobs =
        options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    // No more workers than files, but at least one: 8 jobs for 3 files become 3, and an empty list
    // gets one worker that ends at once.
    jobs = int(std::max<std::size_t>(1, std::min<std::size_t>(std::size_t(jobs), total)));
    const bool show_bar = ::isatty(STDERR_FILENO) == 1;
    std::FILE* const lines_out = stdout;

    // Sized before the threads start and never resized, so workers can fill their own slots. An
    // empty slot means the file's test never started.
    std::vector<std::optional<CheckOutcome>> results(total);
    std::atomic<std::size_t> next{0};
    Progress progress;
    progress.current.assign(std::size_t(jobs), "");
    // Set before any thread starts, or the waiting loop could see zero and leave early.
    progress.workers_running = jobs;
    const Clock::time_point started = Clock::now();

    std::vector<std::thread> workers;
    for (int worker = 0; worker < jobs; ++worker) {
        // `worker` is captured by value because the loop goes on changing it; the rest is by
        // reference and outlives the threads, which are joined below.
        workers.emplace_back([&, worker] {
            for (;;) {
                // Checked before an index is claimed, so a claimed file always gets its outcome,
                // even during a stop.
                if (stop_requested()) break;
                const std::size_t at = next.fetch_add(1);
                if (at >= total) break;
                {
                    // Held only to set the name: keeping the lock through check_upload would run
                    // the tests one at a time.
                    const std::lock_guard<std::mutex> held(progress.lock);
                    progress.current[std::size_t(worker)] = base_name(files[at].path);
                }
                UploadRequest request;
                request.path = files[at].path;
                CheckOutcome outcome = files[at].unread.empty()
                                           ? check_upload(settings, request)
                                           : untested_outcome(request.path, files[at].unread);
                // Held to the end of the round, so the counts, the printed line and the result
                // change together and no redraw falls between clearing the bar and printing.
                const std::lock_guard<std::mutex> held(progress.lock);
                progress.current[std::size_t(worker)].clear();
                ++progress.done;
                if (outcome.verdict == Verdict::Passed) ++progress.passed;
                if (outcome.verdict == Verdict::Failed) ++progress.failed;
                if (outcome.verdict == Verdict::Untested) ++progress.untested;
                if (options.json || outcome.verdict != Verdict::Passed) {
                    clear_bar(progress);
                    const std::string text =
                        options.json ? outcome_json(outcome) : outcome_line(outcome);
                    std::fprintf(lines_out, "%s\n", text.c_str());
                    std::fflush(lines_out);
                }
                // Moved last, since the counts and the printed text above still read the outcome.
                results[at] = std::move(outcome);
                progress.changed.notify_all();
            }
            const std::lock_guard<std::mutex> held(progress.lock);
            --progress.workers_running;
            progress.changed.notify_all();
        });
    }

    bool stop_told = false;
    // The signal count last announced: the message appears once for each new count seen, not at
    // every wake.
    int signals_told = 0;
    {
        std::unique_lock<std::mutex> held(progress.lock);
        while (progress.workers_running > 0) {
            // Releases the lock while waiting so that workers can record results. A timeout or
            // spurious wake merely redraws, as the loop tests the worker count again.
            progress.changed.wait_for(held, progress_interval);
            if (stop_requested() && signals_told != stop_signal_count()) {
                signals_told = stop_signal_count();
                std::size_t running = 0;
                for (const std::string& name : progress.current) running += name.empty() ? 0 : 1;
                clear_bar(progress);
                std::fprintf(stderr, "siever-check: %s: the %zu test(s) in progress end first\n",
                             stop_told ? "still stopping" : "stopping", running);
                stop_told = true;
            }
            if (show_bar) {
                std::fprintf(stderr, "\r\033[K%s", progress_line(progress, total, started).c_str());
                std::fflush(stderr);
                progress.bar_shown = true;
            }
        }
        clear_bar(progress);
    }
    // A count of zero says the workers are done, not that their threads have ended. After the
    // join, results and progress can be read without the lock.
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    std::vector<CheckOutcome> outcomes;
    outcomes.reserve(total);
    for (std::size_t at = 0; at < total; ++at) {
        if (results[at]) {
            outcomes.push_back(std::move(*results[at]));
            continue;
        }
        // No worker printed a line for these files, so JSON mode prints it here to keep one object
        // per file.
        const CheckOutcome outcome = untested_outcome(files[at].path, "stopped before its test");
        outcomes.push_back(outcome);
        if (options.json) std::fprintf(lines_out, "%s\n", outcome_json(outcome).c_str());
    }
    if (stop_requested()) {
        std::fprintf(stderr, "siever-check: stopped; %zu file(s) were not tested\n",
                     total - progress.done);
    }
    // In JSON mode the summary goes to standard error, leaving only objects on standard output.
    print_summary(options.json ? stderr : stdout, outcomes, seconds);

    int code = 0;
    for (const CheckOutcome& outcome : outcomes) code = std::max(code, exit_code_of(outcome));
    if (!options.report.empty()) {
        // Only a name ending in lower-case ".csv" gets CSV; any other gets JSON.
        if (const int error = write_file(options.report,
                                         report_text(outcomes, options.report.ends_with(".csv")))) {
            std::fprintf(stderr, "siever-check: the report %s cannot be written: error %d\n",
                         options.report.c_str(), error);
            return 2;
        }
    }
    return code;
}

}  // namespace check
