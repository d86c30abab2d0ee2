// siever-check: tests uploads with the real siever for the upload hooks of today's boards and FTP
// servers (Synchronet's testable file types, pure-ftpd's upload script), one file or a whole
// folder, each in a private PCBoard node of its own.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check/batch.h"
#include "check/check_upload.h"
#include "check/command_line.h"
#include "check/init.h"
#include "check/report.h"
#include "check/sbbs.h"
#include "check/settings.h"
#include "check/signals.h"
#include "check/utf8_text.h"

namespace {

constexpr int exit_not_tested = 2;

int complain(const std::string& problem) {
    std::fprintf(stderr, "siever-check: %s\n", problem.c_str());
    return exit_not_tested;
}

// A path named relative to the current folder, as a board's hook never names one but a sysop
// at a shell does, made absolute: it is reported as where the file is, wherever that is read.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// Nothing can be tested: the message, and with --json an untested object for each file named
// (a folder named stands for its files), which a hook reads instead of the message. Under
// Synchronet, which deletes the upload then, it goes to holding (`hold_dir`, when known) first.
int refuse_all(const check::CommandLine& line, const std::string& problem,
               const std::string& hold_dir = "") {
    if (line.sbbs && !line.edit)
        return check::refuse_for_synchronet(hold_dir, absolute_path(line.operands[0]), problem);
    if (line.json && !line.edit) {
        for (const std::string& operand : line.operands)
            std::printf("%s\n",
                        check::outcome_json(check::untested_outcome(operand, problem)).c_str());
    }
    return complain(problem);
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace check;
    CommandLine line;
    std::string problem;
    if (!parse_command_line(std::vector<std::string>(argv + 1, argv + argc), line, problem)) {
        std::fprintf(stderr, "siever-check: %s\n%s", problem.c_str(), usage_text);
        return exit_not_tested;
    }
    if (line.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (!line.init.empty()) return init_folder(line.init, line.scan_db, line.clamd);

    std::vector<std::string> looked;
    const std::optional<std::string> settings_path = find_settings_file(line.settings, looked);
    if (!settings_path) {
        std::string places;
        for (const std::string& place : looked) places += "\n  " + place;
        return refuse_all(line,
                          "no settings file: make one with siever-check --init FOLDER and name it "
                          "with --settings or SIEVER_CHECK_SETTINGS, or put it at one of:" +
                              places);
    }
    Settings settings;
    if (!load_settings(*settings_path, settings, problem, line.edit))
        return refuse_all(line, problem, settings.hold_dir);
    if (line.edit) return edit_configuration(settings);

    // A Ctrl-C reaches siever-check alone: a run in progress ends as it would, and its upload is
    // whole wherever it is.
    watch_stop_signals();
    remove_leftovers(settings);
    if (line.sbbs)
        return check_for_synchronet(settings, absolute_path(line.operands[0]), line.operands[1]);

    const std::string target = absolute_path(line.operands[0]);
    if (is_folder(target)) {
        BatchOptions options;
        options.jobs = line.jobs;
        options.report = line.report;
        options.json = line.json;
        return check_folder(settings, target, options);
    }
    UploadRequest request;
    request.path = target;
    request.description = utf8_to_cp437(line.description.value_or(""));
    request.caller = utf8_to_cp437(line.caller);
    const CheckOutcome outcome = check_upload(settings, request);
    const std::string text = line.json ? outcome_json(outcome) : outcome_line(outcome);
    std::fprintf(outcome.verdict == Verdict::Untested && !line.json ? stderr : stdout, "%s\n",
                 text.c_str());
    return exit_code_of(outcome);
}
