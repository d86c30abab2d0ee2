#pragma once
// The settings file of siever-check: what lies on the host side only (the folders and drives a
// run maps, the siever program, the hosted platform's DOS_* variables). The tester's own settings
// stay in SIEVER.CFG. Lines of NAME=value; lines beginning with # are comments; a relative path
// is taken from the settings file's folder.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace check {

constexpr const char* settings_file_name = "siever-check.conf";

struct Settings {
    std::string path;        // the settings file
    std::string folder;      // its folder: drive S: (read-only)
    std::string siever_cfg;  // SIEVER_CFG: the tester's 36-line configuration
    std::string hold_dir;    // HOLD: drive H:
    std::string virus_dir;   // VIRUS: drive V:
    std::string work_dir;    // WORK: where each run's private node is made
    std::string drives;      // DRIVES: more drives for siever, "E=/srv/ads:ro;F=/srv/x"
    std::string siever;      // SIEVER: the tester program (default: beside siever-check)
    bool scan_off = false;   // SCAN=off: uploads are tested with no virus scan, and say so
    // What every tested upload's result notes about its virus scan ("not scanned for viruses",
    // "scanned with the EICAR test database only"), or empty.
    std::string scan_note;
    // DOS_* variables handed to siever as they stand (DOS_SCAN_DB, DOS_SCAN_CLAMD, ...).
    std::vector<std::pair<std::string, std::string>> dos_variables;
};

// The settings file to use: `explicit_path` when given; else $SIEVER_CHECK_SETTINGS; else the
// first that exists of $XDG_CONFIG_HOME/siever/siever-check.conf (~/.config when unset),
// PREFIX/etc/siever-check.conf (PREFIX: the folder above siever-check's own) and
// /etc/siever/siever-check.conf. nullopt, with the places looked at in `looked`, when none.
std::optional<std::string> find_settings_file(const std::string& explicit_path,
                                              std::vector<std::string>& looked);

// Reads and checks the settings; false, with `problem` saying what to do, when they cannot
// work: a line not understood, a folder or program missing, a SIEVER.CFG that siever would
// refuse, a scanner that would not run, or none named while the settings do not turn the scan
// off.
// `for_editing`: the settings are for --edit, which is how a scanner is set: the scan is not
// judged.
bool load_settings(const std::string& path, Settings& settings, std::string& problem,
                   bool for_editing = false);

// Whether the ClamAV database `database` is the EICAR test database shipped beside the
// stand-ins in `standin_folder` (that file, or one of the same bytes): it finds no real virus.
bool eicar_only_database(const std::string& database, const std::string& standin_folder);

// The value of a DOS_* variable of the settings, or nullopt.
std::optional<std::string> dos_variable(const Settings& settings, const std::string& name);

// siever-check's own program file and the folder holding it.
std::string own_program();
std::string folder_of(const std::string& path);
// `path` taken from `base` when it is relative.
std::string absolute_from(const std::string& base, const std::string& path);

}  // namespace check
