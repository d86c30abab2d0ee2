#include "check/settings.h"
#include "check/clamd_ping.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "check/clamd_ping.h"
#include "check/drives.h"
#include "common/tester_config.h"
#include "common/text.h"
#include "platform/host/scan_database.h"

namespace check {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder; is_file treats links to
// files the same way.
bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// False means that the file could not be opened, and `bytes` is then left as it was. An empty file
// gives true and an empty text.
bool read_whole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// Variables siever-check sets itself for each run.
bool own_variable(const std::string& name) {
    return name == "DOS_DRIVES" || name == "DOS_CWD" || name == "DOS_COM1" || name == "DOS_COM2" ||
           name == "DOS_COM3" || name == "DOS_COM4";
}

// Needs settings.path and settings.folder to be set already. Names are matched in exact case, and
// the first bad line ends the parse, with the values of the lines before it already stored.
bool parse_settings(const std::string& text, Settings& settings, std::string& problem) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline takes off only the LF, so each line of a CRLF file still ends in a CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = std::string(dos::trim_blanks(line, dos::blanks_only));
        // A # counts only as the first character after blanks; further along the line it belongs
        // to the value.
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // The first = parts name from value, so later ones stay in the value: "DRIVES =
        // E=/srv/ads:ro" gives the name DRIVES and the value "E=/srv/ads:ro".
        const std::size_t equals = trimmed.find('=');
        const std::string where = settings.path + " line " + std::to_string(number);
        if (equals == std::string::npos) {
            problem = where + " is not NAME=value: \"" + trimmed + "\"";
            return false;
        }
        const std::string name =
            std::string(dos::trim_blanks(trimmed.substr(0, equals), dos::blanks_only));
        const std::string value =
            std::string(dos::trim_blanks(trimmed.substr(equals + 1), dos::blanks_only));
        if (name == "SIEVER_CFG") {
            // An empty value stays empty through absolute_from, so it counts as not set:
            // "SIEVER_CFG=" gets the default in load_settings, while "HOLD=" is refused by
            // check_folder.
            settings.siever_cfg = absolute_from(settings.folder, value);
        } else if (name == "HOLD") {
            settings.hold_dir = absolute_from(settings.folder, value);
        } else if (name == "VIRUS") {
            settings.virus_dir = absolute_from(settings.folder, value);
        } else if (name == "WORK") {
            settings.work_dir = absolute_from(settings.folder, value);
        } else if (name == "DRIVES") {
            settings.drives = value;
        } else if (name == "SIEVER") {
            settings.siever = absolute_from(settings.folder, value);
        } else if (name == "SCAN") {
            if (value != "on" && value != "off") {
                problem = where + ": SCAN is on or off, not \"" + value + "\"";
                return false;
            }
            settings.scan_off = value == "off";
        } else if (name.starts_with("DOS_") && !own_variable(name)) {
            // A setting given twice counts as given last.
            std::erase_if(settings.dos_variables,
                          [&](const auto& entry) { return entry.first == name; });
            // dos_variable returns the first match, so a name must stand in this list once at
            // most.
            settings.dos_variables.emplace_back(name, value);
        } else if (own_variable(name)) {
            problem = where + ": " + name + " is set by siever-check for each run";
            return false;
        } else {
            problem =
                where + ": \"" + name +
                "\" is no setting (SIEVER_CFG, HOLD, VIRUS, WORK, DRIVES, SIEVER, SCAN, DOS_*)";
            return false;
        }
    }
    return true;
}

bool check_folder(const std::string& name, const std::string& folder, const Settings& settings,
                  std::string& problem) {
    if (folder.empty()) {
        problem = settings.path + " sets no " + name + " folder";
        return false;
    }
    if (!is_folder(folder)) {
        problem = "the " + name + " folder " + folder + " does not exist: create it, or set " +
                  name + " in " + settings.path;
        return false;
    }
    // Making a file in a folder takes both write and search permission on it. access judges by the
    // real user id, not the effective one.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        problem = "the " + name + " folder " + folder + " cannot be written by this user";
        return false;
    }
    return true;
}

// The scanner that SIEVER.CFG names must be there, or siever would pass every upload
// unscanned; the stand-in SCAN.EXE needs signatures. No scanner at all is a setting only when
// the settings file says so (SCAN=off); so is a scan with the shipped EICAR test database alone,
// which finds no real virus, noted on every result.
bool check_scanner(Settings& settings, const cfg::TesterConfig& config, std::string& problem) {
    // Returns before SIEVER.CFG is looked at, so with SCAN=off a scanner named there may be
    // missing without stopping the load.
    if (settings.scan_off) {
        settings.scan_note = "not scanned for viruses";
        return true;
    }
    const std::string scanner =
        std::string(dos::trim_blanks(config.scanner_path, dos::blanks_only));
    if (scanner.empty()) {
        problem =
            "no virus scan: SIEVER.CFG line 16 names no scanner, and every upload would pass "
            "unscanned. Point DOS_SCAN_DB in " +
            settings.path +
            " at a ClamAV database (or run freshclam to fill /var/lib/clamav), then set line "
            "16 to Z:\\SCAN.EXE with siever-check --edit, or make the folder anew with "
            "siever-check --init; to test with no scan, set SCAN=off there";
        return false;
    }
    // The scanner is named by a DOS path, so it is resolved through the drive map of a run before
    // the host file can be looked for.
    const DriveMap map = run_drives(settings, "");
    const std::optional<std::string> host = host_path_of(map, scanner);
    if (!host || !is_file(*host)) {
        problem = "SIEVER.CFG line 16 names the scanner " + scanner +
                  ", which is not on the drives of a run (Z:\\SCAN.EXE is the stand-in over "
                  "ClamAV): fix it with siever-check --edit, or set SCAN=off in " +
                  settings.path + " to test with no scan";
        return false;
    }
    const std::string standin = dos_folder_of(settings.siever);
    if (!host->starts_with(standin + "/") || !dos::upper_dos(*host).ends_with("/SCAN.EXE"))
        return true;
    const std::optional<std::string> clamd = dos_variable(settings, "DOS_SCAN_CLAMD");
    // Only an unset DOS_SCAN_DB falls back to the shipped test database; one set to an empty value
    // is judged as it stands. The check is made even when a clamd is named.
    const std::string database =
        dos_variable(settings, "DOS_SCAN_DB").value_or(standin + "/eicar.hdb");
    const std::string trouble = host::scan_database_problem(database);
    if (!trouble.empty()) {
        problem = "no virus signatures: the scanner's database " + database + " " + trouble +
                  " (fill it with freshclam, or set DOS_SCAN_DB in " + settings.path +
                  " to a ClamAV database)";
        return false;
    }
    // A daemon that is gone would make SCAN.EXE fail every scan, and every upload would be
    // held as infected.
    if (clamd && !clamd->empty() && !clamd_answers(*clamd)) {
        problem = "no virus scan: the clamd named by DOS_SCAN_CLAMD in " + settings.path +
                  " does not answer on " + *clamd +
                  " (start it, or put a # before that line to scan through clamscan)";
        return false;
    }
    // Through a clamd, SCAN.EXE scans with the daemon's own signatures.
    if ((!clamd || clamd->empty()) && eicar_only_database(database, standin))
        settings.scan_note = "scanned with the EICAR test database only";
    return true;
}

}  // namespace

// readlink writes no terminating NUL, so the string is built from the returned length. On failure
// the result is empty, and find_settings_file then skips the place beside the program.
std::string own_program() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// Works on the text alone: "/usr/bin/siever" gives "/usr/bin", "/siever" gives "/", and a bare
// "siever" gives ".", the current folder.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Joins without looking at the disk: base "/srv/x" and path "hold" give "/srv/x/hold". An empty
// path is returned empty, which lets load_settings tell that a setting was not given.
std::string absolute_from(const std::string& base, const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return base + "/" + path;
}

std::optional<std::string> find_settings_file(const std::string& explicit_path,
                                              std::vector<std::string>& looked) {
    // A file named outright, here or by the environment variable below, is returned without a look
    // at whether it exists. A mistyped name thus fails in load_settings instead of quietly giving
    // way to another settings file.
    if (!explicit_path.empty()) return explicit_path;
    if (const char* chosen = std::getenv("SIEVER_CHECK_SETTINGS"); chosen && *chosen)
        return std::string(chosen);
    std::vector<std::string> places;
    // HOME is consulted only when XDG_CONFIG_HOME is unset or empty, so at most one of the two
    // places is tried.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        places.push_back(std::string(config) + "/siever/" + settings_file_name);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        places.push_back(std::string(home) + "/.config/siever/" + settings_file_name);
    }
    const std::string program = own_program();
    // The inner folder_of drops the program's name and the outer one its folder:
    // /usr/local/bin/siever-check leads to /usr/local/etc.
    if (!program.empty())
        places.push_back(folder_of(folder_of(program)) + "/etc/" + settings_file_name);
    places.push_back(std::string("/etc/siever/") + settings_file_name);
    for (const std::string& place : places) {
        looked.push_back(place);
        if (is_file(place)) return place;
    }
    return std::nullopt;
}

// Compares contents rather than paths, so a copy under another name is recognised too. A database
// that is a folder gives false before anything is read.
bool eicar_only_database(const std::string& database, const std::string& standin_folder) {
    std::string shipped, chosen;
    return is_file(database) && read_whole(standin_folder + "/eicar.hdb", shipped) &&
           read_whole(database, chosen) && chosen == shipped;
}

// An empty value and nullopt differ: "DOS_SCAN_CLAMD=" gives an empty string, which check_scanner
// has to test for separately.
std::optional<std::string> dos_variable(const Settings& settings, const std::string& name) {
    for (const auto& [variable, value] : settings.dos_variables) {
        if (variable == name) return value;
    }
    return std::nullopt;
}

bool load_settings(const std::string& path, Settings& settings, std::string& problem,
                   bool for_editing) {
    // Starts from a blank Settings, so nothing of an earlier load remains, above all no old DOS_*
    // entries or scan note.
    settings = Settings{};
    char resolved[4096];
    // Links are resolved first, so relative values count from the real file's folder: if
    // /etc/siever/siever-check.conf links to /srv/bbs/siever-check.conf, "HOLD=hold" means
    // /srv/bbs/hold. When realpath fails, the path stays as given and the read below decides.
    settings.path = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    settings.folder = folder_of(settings.path);
    std::string text;
    if (!is_file(settings.path) || !read_whole(settings.path, text)) {
        problem = "the settings file " + path +
                  " cannot be read: make one with siever-check --init FOLDER";
        return false;
    }
    if (!parse_settings(text, settings, problem)) return false;
    // Defaults are filled in after the parse, when an empty field shows that the file set no
    // value.
    if (settings.siever_cfg.empty()) settings.siever_cfg = settings.folder + "/SIEVER.CFG";
    if (settings.siever.empty()) settings.siever = folder_of(own_program()) + "/siever";

    if (!check_folder("HOLD", settings.hold_dir, settings, problem) ||
        !check_folder("VIRUS", settings.virus_dir, settings, problem) ||
        !check_folder("WORK", settings.work_dir, settings, problem))
        return false;
    // `extra` is dropped afterwards: the call is made for its verdict, so that a bad DRIVES value
    // is reported at load and not in the middle of a run.
    DriveMap extra;
    if (!add_extra_drives(settings.drives, settings.folder, extra, problem)) {
        problem = settings.path + ", DRIVES: " + problem;
        return false;
    }
    // X_OK holds for a folder that may be searched too, hence the extra test for a regular file.
    if (::access(settings.siever.c_str(), X_OK) != 0 || !is_file(settings.siever)) {
        problem = "the tester " + settings.siever + " cannot be run: set SIEVER in " +
                  settings.path + " to the siever that cmake --install put in place";
        return false;
    }
    if (!is_folder(dos_folder_of(settings.siever))) {
        problem = "the stand-ins' folder " + dos_folder_of(settings.siever) +
                  " beside siever is missing: install siever with cmake --install";
        return false;
    }

    std::string config_bytes;
    if (!is_file(settings.siever_cfg) || !read_whole(settings.siever_cfg, config_bytes)) {
        problem = "the tester's configuration " + settings.siever_cfg +
                  " cannot be read: make one with siever-check --init FOLDER, or set SIEVER_CFG "
                  "in " +
                  settings.path;
        return false;
    }
    // Too few and too many lines are both refused, so the lines interpreted below come from a file
    // of the full count.
    const int lines = cfg::count_config_lines_in(config_bytes);
    if (lines != cfg::config_line_count) {
        problem = "the tester's configuration " + settings.siever_cfg + " has " +
                  std::to_string(lines) +
                  " lines, not 36, and siever would refuse it: write it with siever-check --edit";
        return false;
    }
    const cfg::TesterConfig config =
        cfg::interpret_config_lines(cfg::split_config_lines(config_bytes));
    // With for_editing the scanner check is not run at all, so scan_note stays empty as well.
    return for_editing || check_scanner(settings, config, problem);
}

}  // namespace check
