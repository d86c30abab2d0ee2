/*
 * Makes a new siever-check folder and opens its configuration in sievecfg. Setting up first looks
 * for a virus database and a clamd, and tries that clamd through SCAN.EXE on an empty drive. What
 * it finds decides the text of the two files, SIEVER.CFG and the settings, so the search comes
 * before the first write. Editing needs settings already read: it lays a throwaway folder out as
 * drive N:, maps the drives and hands over to sievecfg, whose exit code becomes the result. Both
 * paths report failure on stderr and return 2.
 */
#include "check/init.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "check/check_upload.h"
#include "check/clamd_ping.h"
#include "check/dos_name.h"
#include "check/drives.h"
#include "check/host_files.h"
#include "check/node.h"
#include "common/text.h"
#include "platform/host/child_process_posix.h"
#include "platform/host/scan_database.h"

namespace check {

namespace {

constexpr const char* freshclam_database = "/var/lib/clamav";
constexpr const char* clamd_configuration = "/etc/clamav/clamd.conf";
// Asked in this order after the socket of clamd's own configuration, and the first that answers is
// taken. The second entry is also the example written into the settings when no clamd was named,
// so reordering the list changes that text.
constexpr const char* usual_clamd_sockets[] = {
    "/run/clamav/clamd.ctl",          "/var/run/clamav/clamd.ctl", "/run/clamd.scan/clamd.sock",
    "/var/run/clamd.scan/clamd.sock", "/tmp/clamd.socket",         "/tmp/clamd.sock"};

// lstat looks at the name itself, so a link that points nowhere counts as existing too, and
// init_folder stops at it instead of writing through it.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool make_folder(const std::string& path, std::string& problem) {
    // Only the last part of the path is made; its parent must be there. EEXIST says merely that
    // something bears the name, so stat decides whether it is a folder; a link to a folder passes,
    // a regular file does not.
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    }
    problem = "the folder " + path + " cannot be made: " + std::strerror(errno);
    return false;
}

// LocalSocket of clamd's own configuration.
std::string configured_clamd_socket() {
    // A configuration that cannot be opened yields no lines and so an empty result, which
    // find_clamd takes as nothing configured.
    std::ifstream in(clamd_configuration);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        // The key must be the whole first word: "#LocalSocket /x" and "LocalSocketGroup x" do not
        // match. The value ends at the next blank, and the first match wins.
        if (words >> key >> value && key == "LocalSocket") return value;
    }
    return {};
}

// The stand-ins beside this siever-check's siever.
std::string standin_folder() {
    return dos_folder_of(folder_of(own_program()) + "/siever");
}

// Builds the text of the settings file. A missing database or clamd turns its line into a
// commented example, so the file shows where to put one without setting it.
std::string settings_text(const std::optional<std::string>& database,
                          const std::optional<std::string>& clamd, const std::string& clamd_hint) {
    std::string text =
        "# siever-check's settings: only what lies on the host side. The tester's own settings "
        "are\n"
        "# in SIEVER.CFG beside this file; edit them with `siever-check --edit` (sievecfg, with "
        "the\n"
        "# drives below mapped). Relative paths are taken from this file's folder.\n"
        "#\n"
        "# Each upload is tested in a private node of its own, on these DOS drives:\n"
        "#   N:  the run's node (N:\\NODE), work directory (N:\\WORK) and the upload (N:\\UP),\n"
        "#       made fresh in WORK for each run and removed after it\n"
        "#   H:  HOLD, where failed and refused uploads go\n"
        "#   V:  VIRUS, where infected uploads go\n"
        "#   S:  this folder, read-only: keep an advertisement, comment, footer or deny list here\n"
        "#       and name it S:\\NAME.TXT in SIEVER.CFG\n"
        "#   Z:  the stand-ins beside siever: archivers Z:\\, Z:\\SCAN.EXE, Z:\\TDCHECK.EXE\n"
        "# SIEVER.CFG's lines 1, 2 and 4 (node, work and virus holding directory) are set for "
        "each\n"
        "# run to N:\\NODE, N:\\WORK and V:, whatever they say; as made they are N:\\NODE, "
        "N:\\WORK\n"
        "# and N:\\VIRUS, which sievecfg accepts.\n"
        "#\n"
        "# As made, SIEVER.CFG accepts every kind of upload and has the age check off (line 26, "
        "the\n"
        "# share of old files allowed, is 100 percent); a board usually sets 3650 days (line 19)\n"
        "# and 10 percent. Conversion (line 28) is off; with --sbbs (Synchronet) an upload always\n"
        "# keeps its path, so a conversion that would rename it is not done there.\n"
        "\n"
        "SIEVER_CFG=SIEVER.CFG\n"
        "HOLD=hold\n"
        "VIRUS=virus\n"
        "WORK=work\n"
        "\n"
        "# More drives for the files SIEVER.CFG names: LETTER=FOLDER, :ro for read-only, ; "
        "between.\n"
        "#DRIVES=E=/srv/bbs/ads:ro\n"
        "\n"
        "# The siever to run (default: the one beside siever-check).\n"
        "#SIEVER=/opt/siever/bin/siever\n"
        "\n"
        "# Settings of the hosted platform handed to siever (see its README).\n"
        "# The ClamAV signatures of the scanner Z:\\SCAN.EXE (SIEVER.CFG line 16). Without a "
        "usable\n"
        "# database siever-check refuses to test.\n";
    if (database) {
        text += "DOS_SCAN_DB=" + *database + "\n";
    } else {
        text +=
            "# No database was found, and SIEVER.CFG line 16 is empty: siever-check refuses to "
            "test\n"
            "# until there is one. Fill one with freshclam, then name it here and set line 16 to\n"
            "# Z:\\SCAN.EXE (siever-check --edit).\n"
            "#DOS_SCAN_DB=/var/lib/clamav\n";
    }
    text +=
        "# To test uploads with no virus scan at all (every result then says so), whatever line "
        "16\n"
        "# says:\n"
        "#SCAN=off\n";
    text +=
        "# A running clamd for SCAN.EXE to use instead of starting clamscan for every upload.\n";
    // With no clamd and the hint /var/run/clamav/clamd.ctl this writes
    // "#DOS_SCAN_CLAMD=/var/run/clamav/clamd.ctl", which takes effect once the # is removed.
    text += clamd ? "DOS_SCAN_CLAMD=" + *clamd + "\n" : "#DOS_SCAN_CLAMD=" + clamd_hint + "\n";
    text +=
        "# The tester's pauses are there for a caller watching its screen; nobody watches here.\n"
        "DOS_TIMER_SPEED=1000\n"
        "# Most bytes an upload may unpack to, and seconds an archiver or the scanner may take.\n"
        "#DOS_UNPACK_LIMIT=1G\n"
        "#DOS_CHILD_TIMEOUT=600\n";
    return text;
}

}  // namespace

cfg::ConfigLines initial_config_lines(bool scanner_on) {
    cfg::ConfigLines lines;
    lines[0] = node_dir_dos;
    lines[1] = work_dir_dos;
    lines[3] = virus_dir_config;
    lines[4] = lines[6] = lines[8] = "Z:\\";
    lines[5] = lines[7] = lines[9] = lines[11] = lines[14] = lines[19] = "Y";
    lines[13] = "Z:\\TDCHECK.EXE";
    if (scanner_on) lines[15] = "Z:\\SCAN.EXE";
    lines[17] = "N";
    lines[18] = "0";
    lines[23] = lines[24] = "0";
    lines[25] = "100";
    lines[26] = lines[28] = lines[33] = "N";
    lines[35] = "A";
    return lines;
}

// Has three outcomes: a path; nullopt with `problem` set, when the chosen database is unusable;
// nullopt with `problem` untouched, when none was chosen and the usual place has none. init_folder
// stops only at the second.
std::optional<std::string> find_scan_database(const std::string& chosen, std::string& problem) {
    if (!chosen.empty()) {
        char resolved[4096];
        // Made absolute because the settings file takes relative paths from its own folder, not
        // from the one --init was started in. When it cannot be resolved, the path is checked as
        // given, so that the check names the trouble.
        const std::string path = ::realpath(chosen.c_str(), resolved) ? resolved : chosen;
        const std::string trouble = host::scan_database_problem(path);
        if (trouble.empty()) return path;
        problem = "the scanner's database " + chosen + " " + trouble;
        return std::nullopt;
    }
    if (host::scan_database_problem(freshclam_database).empty())
        return std::string(freshclam_database);
    return std::nullopt;
}

// Returns an empty string when SCAN.EXE accepts the clamd on this socket, else the reason for the
// message. It runs SCAN.EXE over a fresh empty folder mapped as C:, so only the daemon's fitness
// can decide the exit code, not a file found there.
std::string clamd_unfit(const std::string& socket_path) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string root = make_private_folder(
        temporary != nullptr && *temporary == '/' ? temporary : "/tmp", "clamd-");
    if (root.empty()) return "no folder can be made to try it in";
    const std::string dos_folder = standin_folder();
    host::ChildSpec spec;
    spec.program = dos_folder + "/SCAN.EXE";
    spec.arguments = {"C:\\*.*"};
    spec.working_dir = root;
    spec.environment = {"DOS_DRIVES=C=" + root + ";Z=" + dos_folder + ":ro", "DOS_CWD=C:\\",
                        "DOS_SCAN_CLAMD=" + socket_path, "PATH=/usr/bin:/bin"};
    spec.stdout_stream = host::ChildStream::Capture;
    spec.stderr_stream = host::ChildStream::Capture;
    std::string output;
    host::ChildHooks hooks;
    hooks.output = [&output](std::string_view bytes) { output += bytes; };
    const host::ChildResult result = host::run_child(spec, hooks);
    // Removed before the result is looked at, so that each return below leaves no folder behind.
    remove_tree(root);
    if (result.start != host::ChildStart::Ran) return spec.program + " cannot be run";
    if (result.exit_code == 0) return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    // Only the last line of the output becomes the reason: "a\nb\r\n" is first trimmed to "a\nb",
    // the newline is found at 1, and "b" is returned. Output without a newline is returned whole.
    const std::size_t line = output.rfind('\n');
    return output.empty() ? "SCAN.EXE refuses it"
                          : output.substr(line == std::string::npos ? 0 : line + 1);
}

std::optional<std::string> find_clamd(const std::string& chosen) {
    // A socket named by the user is the only one asked; when it is silent, no other is taken in
    // its place.
    if (!chosen.empty())
        return clamd_answers(chosen) ? std::optional<std::string>(chosen) : std::nullopt;
    std::vector<std::string> places;
    if (const std::string configured = configured_clamd_socket(); !configured.empty())
        places.push_back(configured);
    places.insert(places.end(), std::begin(usual_clamd_sockets), std::end(usual_clamd_sockets));
    for (const std::string& place : places) {
        if (clamd_answers(place)) return place;
    }
    return std::nullopt;
}

// Returns 0, or 2 after a message. Nothing is made in the folder until the database, the clamd and
// the absence of both files are settled.
int init_folder(const std::string& folder, const std::string& scan_db, const std::string& clamd) {
    const auto fail = [](const std::string& problem) {
        std::fprintf(stderr, "siever-check: %s\n", problem.c_str());
        return 2;
    };
    std::string problem;
    const std::optional<std::string> database = find_scan_database(scan_db, problem);
    // Set only for a database the user named; finding none by itself goes on and leaves the
    // scanner line empty.
    if (!problem.empty()) return fail(problem);
    std::optional<std::string> daemon = find_clamd(clamd);
    if (!clamd.empty() && !daemon)
        std::fprintf(stderr, "siever-check: no clamd answers on %s; it is named all the same\n",
                     clamd.c_str());
    // A clamd that answers is named only when SCAN.EXE can trust what it reports (Debian's
    // daemon as installed cannot be: its alerts are off and its cache on).
    bool refused = false;
    if (daemon) {
        if (const std::string unfit = clamd_unfit(*daemon); !unfit.empty()) {
            // Remembered because the reset below makes a refused clamd look like one that never
            // answered, and the settings treat the two differently.
            refused = true;
            std::fprintf(stderr, "siever-check: the clamd on %s is not used: %s\n", daemon->c_str(),
                         unfit.c_str());
            daemon.reset();
        }
    }

    if (!make_folder(folder, problem)) return fail(problem);
    char resolved[4096];
    // Resolved only now, as realpath needs the folder to exist. The absolute base also lets the
    // settings path be compared with the one the search finds at the end.
    const std::string base = ::realpath(folder.c_str(), resolved) ? resolved : folder;
    const std::string settings_path = base + "/" + settings_file_name;
    const std::string config_path = base + "/SIEVER.CFG";
    for (const std::string& path : {settings_path, config_path}) {
        if (exists(path))
            return fail(path +
                        " exists already: siever-check --init makes a new folder; remove "
                        "the file first to start anew");
    }
    for (const char* below : {"hold", "virus", "work"}) {
        if (!make_folder(base + "/" + below, problem)) return fail(problem);
    }
    if (const int error = write_file(
            config_path, cfg::format_config_lines(initial_config_lines(database.has_value()))))
        return fail(config_path + " cannot be written: " + std::strerror(error));
    const std::string clamd_hint = !clamd.empty() ? clamd : usual_clamd_sockets[1];
    // With no clamd named, the one found is written, or the commented hint when there is none. A
    // named one is written even if it does not answer, as the message above says; if it answered
    // but was refused, `daemon` is empty by now and only the comment is written.
    if (const int error = write_file(
            settings_path,
            settings_text(database, clamd.empty() || refused ? daemon : clamd, clamd_hint)))
        return fail(settings_path + " cannot be written: " + std::strerror(error));

    std::printf("Made %s: SIEVER.CFG, %s, hold/, virus/, work/\n", base.c_str(),
                settings_file_name);
    // Asked only without a usable clamd, because with one SCAN.EXE uses the daemon instead of
    // starting clamscan.
    if (database && !daemon && eicar_only_database(*database, standin_folder())) {
        std::printf(
            "Virus scan: with the EICAR test database only (%s), which finds no real virus: point "
            "DOS_SCAN_DB at a ClamAV database\n",
            database->c_str());
    } else if (database) {
        std::printf("Virus scan: on, with the ClamAV database %s\n", database->c_str());
    } else {
        std::printf(
            "Virus scan: none, no ClamAV database found in %s. siever-check refuses to test "
            "until there is one: fill it with freshclam, then set DOS_SCAN_DB in %s and "
            "SIEVER.CFG line 16 to Z:\\SCAN.EXE (or run siever-check --init again); SCAN=off "
            "there tests with no scan\n",
            freshclam_database, settings_path.c_str());
    }
    std::printf("clamd: %s\n", daemon          ? daemon->c_str()
                               : clamd.empty() ? "none answers"
                                               : clamd.c_str());
    std::printf(
        "Synchronet (--sbbs): uploads keep their path; a conversion that would rename one is "
        "not done.\n");
    // A folder on the search path needs no --settings, unless a file found earlier wins.
    std::vector<std::string> looked;
    const std::optional<std::string> found = find_settings_file("", looked);
    char resolved_found[4096];
    // The found path may be relative or lead through a link, so it is resolved before the
    // comparison; settings_path already stands on the resolved base.
    const bool found_here =
        found && ::realpath(found->c_str(), resolved_found) && settings_path == resolved_found;
    if (found_here) {
        std::printf("Test an upload: siever-check FILE\n");
    } else {
        std::printf("Test an upload: siever-check --settings %s FILE\n", settings_path.c_str());
    }
    return 0;
}

int edit_configuration(const Settings& settings) {
    const std::string editor = folder_of(settings.siever) + "/sievecfg";
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole string is the name.
    const std::string name = settings.siever_cfg.substr(settings.siever_cfg.rfind('/') + 1);
    // The editor gets the file by its DOS path, so a name that dos_name_for would change by more
    // than its case is refused.
    if (dos_name_for(name) != dos::upper_dos(name)) {
        std::fprintf(stderr,
                     "siever-check: sievecfg needs a DOS name for the configuration, not %s\n",
                     name.c_str());
        return 2;
    }
    // Drive N: is a private folder holding the folders SIEVER.CFG's lines 1, 2 and 4 name as
    // --init writes them: sievecfg, which creates a missing directory when its field is left,
    // finds them there. The holding folders are read-only while it runs.
    const LockedFolder private_folder(settings.work_dir, edit_folder_prefix);
    // The folder lasts until this function returns, hence through the whole run of sievecfg, and
    // is then removed with all in it.
    const std::string& root = private_folder.path();
    bool laid_out = !root.empty();
    // substr(3) drops the drive, so "N:\\NODE" becomes NODE below root; each constant must name a
    // single folder level, as mkdir makes just one. With an empty root the && skips mkdir, which
    // would otherwise aim at "/NODE".
    for (const std::string below : {node_dir_dos, work_dir_dos, virus_dir_config})
        laid_out = laid_out && ::mkdir((root + "/" + below.substr(3)).c_str(), 0700) == 0;
    if (!laid_out) {
        std::fprintf(stderr, "siever-check: no folder can be made in %s\n",
                     settings.work_dir.c_str());
        return 2;
    }
    DriveMap map = run_drives(settings, root);
    map.drives['H'].read_only = map.drives['V'].read_only = true;
    std::string file = "S:\\" + name;
    // sievecfg must be able to write the configuration. In the settings folder it is reached
    // through S:, opened for writing for this run; elsewhere its own folder becomes C:, so
    // /etc/x/MY.CFG is edited as C:\MY.CFG and S: stays as run_drives mapped it.
    if (folder_of(settings.siever_cfg) == settings.folder) {
        map.drives['S'].read_only = false;
    } else {
        map.drives['C'] = {folder_of(settings.siever_cfg), false};
        file = "C:\\" + name;
    }
    host::ChildSpec spec;
    spec.program = editor;
    spec.arguments = {file};
    spec.working_dir = settings.folder;
    spec.stdin_fd = 0;
    spec.environment = {"DOS_DRIVES=" + drives_setting(map), "DOS_CWD=S:\\", "PATH=/usr/bin:/bin"};
    // What a full-screen editor needs to know of the terminal, language and time zone. A variable
    // that is not set is left out rather than passed on empty.
    for (const char* passed : {"TERM", "LANG", "LC_ALL", "TZ", "COLUMNS", "LINES"}) {
        if (const char* value = std::getenv(passed))
            spec.environment.push_back(std::string(passed) + "=" + value);
    }
    const host::ChildResult result = host::run_child(spec, {});
    // Tells an editor that never started, reported here as 2, from one that ran and ended with a
    // code of its own.
    if (result.start != host::ChildStart::Ran) {
        std::fprintf(stderr, "siever-check: %s cannot be run: %s\n", editor.c_str(),
                     std::strerror(result.error_number));
        return 2;
    }
    return result.exit_code;
}

}  // namespace check
